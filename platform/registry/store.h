// The store behind the registry: one SQLite file with a table of keys and a table of values.
// Private to the registry library.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/registry.h"

namespace cvd::reg::detail {

// A statement borrowed from the store's cache; it is reset when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3_stmt* stmt, int prepareResult) : stmt_(stmt), prepareResult_(prepareResult) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, std::int64_t number);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::vector<std::uint8_t>& bytes);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  std::int64_t integer(int column) const;
  std::string text(int column) const;
  std::vector<std::uint8_t> blob(int column) const;

 private:
  sqlite3_stmt* stmt_;
  int prepareResult_;
};

class Store {
 public:
  // Fixed ids of the two roots: HKEY_LOCAL_MACHINE, and HKEY_USERS whose children are the
  // users' HKEY_CURRENT_USER branches.
  static constexpr std::int64_t kMachineRoot = 1;
  static constexpr std::int64_t kUsersRoot = 2;

  // Opens the store in `root`; toRead, to read it alone (Registry::OpenToRead).
  static std::shared_ptr<Store> Open(const std::filesystem::path& root, const std::string& user,
                                     bool toRead = false);
  ~Store();

  // Every use of the connection happens under this lock.
  std::recursive_mutex& mutex() { return mutex_; }
  long status() const { return status_; }
  std::string statusText() const { return statusText_; }

  Statement prepare(const char* sql);
  // Turns an SQLite result into a Win32 result. Damage found here makes the store refuse
  // every later call, so that nothing more is written into a damaged file.
  long fail(int sqliteResult, std::string_view what);

  // Runs body in a write transaction (nested calls in a savepoint); kept when body succeeds.
  long write(const std::function<long()>& body);

  // Finds the key at path below the hive's root; with create, makes the missing keys (the
  // caller holds a write transaction). kErrorFileNotFound when it does not exist.
  long resolve(Hive hive, std::string_view path, bool create, std::int64_t& id, bool* created);
  // kErrorSuccess when the key still exists, kErrorKeyDeleted when it is gone.
  long keyExists(std::int64_t id);
  long hasSubkeys(std::int64_t id, bool& has);
  // Rows changed by the last statement.
  int changes() { return sqlite3_changes(db_); }
  std::uint64_t changeCount();

 private:
  Store() = default;
  long openFile(const std::filesystem::path& file, bool toRead);
  long checkSchema(bool& empty);
  long createSchema();
  long ensureUserBranch();
  int exec(const char* sql);
  // Finds (or with create, makes) the key `name` below `parent`.
  long child(std::int64_t parent, std::string_view name, bool create, std::int64_t& id,
             bool* created);

  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  std::string user_;
  // Read without the lock by open handles; set once, when damage is found.
  std::atomic<long> status_ = win32::kErrorSuccess;
  std::string statusText_;
  int depth_ = 0;
  std::uint64_t localCommits_ = 0;
  std::unordered_map<std::string_view, sqlite3_stmt*> cache_;
};

// Splits "A\B\C" into its key names. One trailing backslash is allowed; empty names, names
// over kMaxKeyNameLength and paths deeper than kMaxKeyDepth are refused.
long SplitKeyPath(std::string_view path, std::vector<std::string_view>& names);

}  // namespace cvd::reg::detail
