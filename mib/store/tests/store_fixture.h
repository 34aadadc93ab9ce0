// Stores built in code for the tests of the MIB store and of liboidforge.so.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "mib/store/mib_records.h"
#include "mib/store/mp_status.h"

namespace cvd::mib::testing {

inline constexpr std::uint32_t kPlainNode =
    MakeAttributes(kKindNode, kAccessNone, kStatusMandatory, kSyntaxObjectId);

// Adds module `moduleId`'s definition of the node at `oid`, making the node (as the last child
// of its parent, which must exist) when it is new. The new definition goes first and is what
// the node shows, as a compile leaves it.
MibNode& Define(_MIB_LIST& store, const std::string& oid, std::uint32_t moduleId,
                const std::string& name, std::uint32_t attributes = kPlainNode,
                const std::string& description = "");

// The community "public" and the top-level node iso (1), defined by module 1 as a plain node.
std::unique_ptr<_MIB_LIST> MinimalStore();

// Three modules (a base, the system group built on it, an enterprise module built on the
// base), textual conventions with enumerations, nodes with several definitions and with
// enumerations, a table, and two traps.
std::unique_ptr<_MIB_LIST> SampleStore();

// Another writer of a store file in the middle of its save: holds the writers' lock of the
// store file for its lifetime.
class WriterLockHeld {
 public:
  explicit WriterLockHeld(const std::filesystem::path& storeFile);
  ~WriterLockHeld();
  WriterLockHeld(const WriterLockHeld&) = delete;
  WriterLockHeld& operator=(const WriterLockHeld&) = delete;

 private:
  int fd_;
};

// The status that `work` ends with: MP_SUCCESS, or the status of the MibError it throws.
MP_STATUS StatusOf(const std::function<void()>& work);

}  // namespace cvd::mib::testing
