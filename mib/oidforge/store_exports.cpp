// The store exports: each turns the library's errors into its MP_STATUS.
#include "mib/oidforge/store_exports.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "mib/store/mib_error.h"
#include "mib/store/module_removal.h"
#include "mib/store/store_dump.h"
#include "mib/store/store_file.h"
#include "mib/store/tree_queries.h"

namespace {

using namespace cvd::mib;

}  // namespace

MP_STATUS MpLoadMibs(const char* path, _MIB_LIST** store) {
  if (store == nullptr) return MP_GENERAL_ERROR;
  return RunForStatus([&] {
    // The file is read in full before *store is touched, so a load that throws leaves the caller's
    // store as it was.
    std::unique_ptr<_MIB_LIST> loaded = LoadStoreFile(StoreFileOrDefault(path));
    // An existing store is refilled in place, so the caller's pointer to it stays good, but
    // pointers to its old nodes do not. A new store passes to the caller, who frees it with
    // MpReleaseMasterMib.
    if (*store != nullptr) {
      **store = std::move(*loaded);
    } else {
      *store = loaded.release();
    }
  });
}

MP_STATUS MpSaveMibs(const char* path, _MIB_LIST* store) {
  if (store == nullptr) return MP_SUCCESS;
  return RunForStatus([&] { SaveStoreFile(StoreFileOrDefault(path), *store); });
}

MP_STATUS MpReleaseMasterMib(_MIB_LIST* store) {
  delete store;
  return MP_SUCCESS;
}

MP_STATUS MpDumpMasterMibs(const char* path, _MIB_LIST* store) {
  // Unlike loading and saving, a dump has no default file name.
  if (path == nullptr || *path == '\0') return MP_GENERAL_ERROR;
  // Stands in for a null store, so the dump file is still written.
  _MIB_LIST empty;
  return RunForStatus([&] { DumpStoreFile(path, store != nullptr ? *store : empty); });
}

_MASTER_MIB_NODE_TREE* MpFindNodeGivenOid(const char* oidText, _MASTER_MIB_NODE_TREE* first) {
  if (oidText == nullptr) return nullptr;
  return FindNodeGivenOid(oidText, first);
}

_MASTER_MIB_NODE_TREE* MpFindNodeGivenName(const char* name, _MASTER_MIB_NODE_TREE* first) {
  if (name == nullptr) return nullptr;
  return FindNodeGivenName(name, first);
}

MP_STATUS MpConstructOid(const _MASTER_MIB_NODE_TREE* node, char* out) {
  if (node == nullptr || out == nullptr) return MP_GENERAL_ERROR;
  try {
    std::string oid = ConstructOid(*node);
    // The terminating zero needs a byte too: an OID of 259 characters fits the 260-byte buffer,
    // one of 260 does not. Checking before the copy leaves `out` untouched on failure.
    if (oid.size() >= kMpOidBufferSize) return MP_GENERAL_ERROR;
    std::memcpy(out, oid.c_str(), oid.size() + 1);
    return MP_SUCCESS;
  } catch (const std::bad_alloc&) {
    return MP_NO_MEMORY;
  }
}

MP_STATUS MpRemoveMib(std::uint32_t moduleId, cvd::mib::MibNodeLink* first) {
  if (first == nullptr) return MP_SUCCESS;
  // Takes the owning link and not the node, so that the level's first node can be removed as well.
  RemoveModuleDefinitions(moduleId, *first);
  return MP_SUCCESS;
}
