// The registry of this machine: hives, keys with subkeys and typed values, kept in one store
// file that several processes read and write at once.
//
// Results are Win32 error numbers (win32_errors.h): 0 success, 2 key or value not found,
// 5 access denied, 1009 damaged store, ... A store that cannot be opened is never replaced:
// every call on it returns the reason, and the file stays as it was for inspection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/win32_errors.h"

namespace cvd::reg {

enum class Hive { LocalMachine, CurrentUser };

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
std::string_view HiveName(Hive hive);
// Accepts "HKLM", "HKCU" and the long names, ignoring case.
std::optional<Hive> ParseHive(std::string_view name);

// Value types, numbered as Windows numbers them.
enum class ValueType : std::uint32_t {
  None = 0,
  String = 1,        // REG_SZ
  ExpandString = 2,  // REG_EXPAND_SZ
  Binary = 3,        // REG_BINARY
  Dword = 4,         // REG_DWORD
  MultiString = 7,   // REG_MULTI_SZ
};

// One value as the store keeps it: its type and its bytes. Texts are UTF-8 and carry their
// terminating NUL in the data, as Windows keeps them.
struct Value {
  ValueType type = ValueType::None;
  std::vector<std::uint8_t> data;

  static Value String(std::string_view text);
  static Value ExpandString(std::string_view text);
  static Value Dword(std::uint32_t number);  // 4 bytes, little-endian
  static Value MultiString(const std::vector<std::string>& items);
  static Value Binary(std::vector<std::uint8_t> bytes);

  // The text of a REG_SZ or REG_EXPAND_SZ value, up to its first NUL.
  std::optional<std::string> text() const;
  // The number of a REG_DWORD value of exactly 4 bytes.
  std::optional<std::uint32_t> dword() const;
  // The items of a REG_MULTI_SZ value.
  std::optional<std::vector<std::string>> strings() const;

  bool operator==(const Value&) const = default;
};

struct NamedValue {
  std::string name;  // "" is the key's default value
  Value value;
};

// Access rights of an open key, with the Windows mask bits.
namespace access {
inline constexpr std::uint32_t kQueryValue = 0x0001;
inline constexpr std::uint32_t kSetValue = 0x0002;
inline constexpr std::uint32_t kCreateSubKey = 0x0004;
inline constexpr std::uint32_t kEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kNotify = 0x0010;
inline constexpr std::uint32_t kRead = 0x20019;
inline constexpr std::uint32_t kWrite = 0x20006;
inline constexpr std::uint32_t kAllAccess = 0xF003F;
}  // namespace access

// Windows' limits on names and depth, which the store keeps too.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;

namespace detail {
class Store;
}

// An open key. Reads need kQueryValue (values) or kEnumerateSubKeys (subkeys); writes need
// kSetValue. A key deleted while it is open answers kErrorKeyDeleted from then on.
class Key {
 public:
  Key() = default;

  bool isOpen() const { return store_ != nullptr; }
  void close();
  // Full name, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\Halcyra".
  const std::string& name() const { return name_; }

  // Reads one value ("" is the default value). A value of more than maxBytes bytes gives
  // kErrorMoreData with only its type filled in.
  long query(std::string_view valueName, Value& out,
             std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) const;
  long set(std::string_view valueName, const Value& value) const;
  long deleteValue(std::string_view valueName) const;
  // Names of the direct subkeys, in alphabetical order ignoring case.
  long subkeys(std::vector<std::string>& names) const;
  // The key's values in the order they were first written.
  long values(std::vector<NamedValue>& values) const;

 private:
  friend class Registry;
  long check(std::uint32_t rights) const;

  std::shared_ptr<detail::Store> store_;
  std::int64_t id_ = 0;
  std::uint32_t access_ = 0;
  std::string name_;
};

// A connection to one store. Copies share the connection; it is safe to use from several
// threads and processes at once.
class Registry {
 public:
  static constexpr const char* kRootVariable = "CVD_ROOT";
  static constexpr const char* kDefaultRoot = "/var/lib/cvd";
  static constexpr const char* kFileName = "registry.db";

  // Opens the store in the folder `root`, creating folder and store when missing. HKCU is
  // the branch of `user`.
  static Registry Open(const std::filesystem::path& root,
                       const std::string& user = CurrentUserName());
  // Opens the store in the folder `root` to read it alone: neither folder nor store is made,
  // and nothing is written, not even beside the store (no branch for this user, no journal
  // where no process has the store open); a store that is not there reads as an empty one.
  // Every change answers access denied.
  static Registry OpenToRead(const std::filesystem::path& root,
                             const std::string& user = CurrentUserName());
  // The store of this machine, in the folder named by CVD_ROOT (or kDefaultRoot), opened on
  // first use and kept for the life of the process.
  static Registry& Machine();
  static std::filesystem::path DefaultRoot();
  // Name of the effective user, or its number when it has no name.
  static std::string CurrentUserName();

  // kErrorSuccess when the store is usable, else the reason every call returns.
  long status() const;
  // What went wrong when the store was opened or last failed, for logs and messages.
  std::string statusText() const;

  long openKey(Hive hive, std::string_view path, std::uint32_t rights, Key& out) const;
  // Opens the key, creating it and every missing parent first.
  long createKey(Hive hive, std::string_view path, std::uint32_t rights, Key& out,
                 bool* created = nullptr) const;
  // Deletes a key with its values. A key with subkeys is deleted only when recursive is set
  // (else kErrorAccessDenied, as Windows answers); a hive's root is never deleted.
  long deleteKey(Hive hive, std::string_view path, bool recursive = false) const;

  // Runs body in one write transaction that no other thread or process interleaves with, so
  // a read-modify-write of a value is safe. The changes are kept only when body returns
  // kErrorSuccess; its result is returned. Calls may nest.
  long update(const std::function<long()>& body) const;

  // A number that grows whenever any process commits a change to the store: a cheap check
  // before re-reading a value on a hot path.
  std::uint64_t changeCount() const;

 private:
  explicit Registry(std::shared_ptr<detail::Store> store) : store_(std::move(store)) {}
  std::shared_ptr<detail::Store> store_;
};

}  // namespace cvd::reg
