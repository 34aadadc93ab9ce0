// The one compiled store that the MIB compiler window works on, with the module cursor of its
// module list and the cursors of its searches. The window cannot hold the store's records
// itself, so every command it has goes through one of these operations; the library keeps one
// FlatMib for the whole process.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mib/flat/node_search.h"
#include "mib/flat/service_restart.h"
#include "mib/store/mib_records.h"
#include "mib/store/mp_status.h"
#include "mib/store/store_file.h"

namespace cvd::mib {

// How long a compile waits for another window's mosy run or compile in the same folder.
inline constexpr std::chrono::milliseconds kCompileLockWait{60000};

class FlatMib {
 public:
  // `services` stops and starts the services that read the store file after a save.
  // A save waits `lockWait` for another writer of the store file before it gives up, a
  // compile `compileWait` for another compile in the same folder.
  explicit FlatMib(ServiceControlFunction services,
                   std::chrono::milliseconds lockWait = kStoreLockWait,
                   std::chrono::milliseconds compileWait = kCompileLockWait)
      : services_(std::move(services)), lockWait_(lockWait), compileWait_(compileWait) {}

  void SetPrompt(const MibPrompt& prompt) { prompt_ = prompt; }
  // What runs while a save or a put-back of a backup waits for another writer's lock (the
  // window paints meanwhile); nothing when empty.
  void SetWaitCallback(std::function<void()> meanwhile) { meanwhile_ = std::move(meanwhile); }
  // The wait of this store's writers for another writer of a store file.
  LockWait WriterWait() const { return {lockWait_, meanwhile_}; }
  const _MIB_LIST* store() const { return store_.get(); }

  // Reads the store file into the store (replacing what it held). Every search starts afresh
  // afterwards; the module cursor goes to the first module when there is one. The status of
  // the load; a failed load leaves the store and the cursors as they were.
  MP_STATUS LoadMibs(const std::filesystem::path& storeFile);

  // The module under the module cursor, which then moves on; nothing when the cursor had
  // passed the last module, and the cursor goes back to the first.
  std::optional<std::string> NextModule();

  // Compiles the definitions file into the store (making one when there is none), with the
  // compile log "mymibs.err" of the current folder. Searches start afresh; on success the
  // module cursor goes to the first module. The compile's status.
  MP_STATUS CompileFile(const std::filesystem::path& defFile);

  // Takes the turn of this process in `folder` for what mosy and the compile do with the
  // definitions file and the compile log there (the lock file "mymibs.def.lock", made once
  // and never deleted), until EndCompile or the end of the process; a turn held already is
  // given up first. Waits for another window's turn as a save waits for another writer (the
  // wait callback runs meanwhile), at most the compile wait. 0; MP_STORE_BUSY another window
  // held its turn for the whole wait; MP_FILE_NOT_ACCESSIBLE the lock file cannot be opened.
  int BeginCompile(const std::filesystem::path& folder);
  void EndCompile() { compileTurn_.reset(); }

  // Writes the store file; only when that succeeded, offers to restart the services that
  // read it. The write's status (0 without a store). A file that this store was read from or
  // saved to is overwritten only while it is as the store saw it last: a file that another
  // writer changed since (or made, where there was none) is left alone, MP_STORE_CHANGED,
  // until it is read again. A file that is gone is written anew. Another writer that holds the
  // file's lock for all of the wait given at construction: MP_STORE_BUSY, nothing written.
  MP_STATUS SaveMibs(const std::filesystem::path& storeFile, void* owner);

  // Writes the module dump of the module of exactly that name. 0; 1 no store, no modules or
  // no tree; 13 no such module; 6 the file cannot be created; 7 writing failed.
  int DumpMibContents(const std::filesystem::path& outFile, std::string_view moduleName);

  // Writes the trap dump. 0; 1 no store or no traps; 6 the file cannot be created; 7 writing
  // failed.
  int DumpTraps(const std::filesystem::path& outFile);

  // Reads the module name of the definitions file into `name` (unchanged when the file or its
  // "%mib" line is missing); 0 when a module of exactly that name is in the store; 1 when not,
  // or when there is no store, module or tree.
  int CheckMibFile(const std::filesystem::path& defFile, std::string& name);

  // Takes the module of exactly that name out of the store: its definitions leave the tree
  // (nodes that other modules still use stay), its record leaves the module list; its
  // textual conventions and traps stay. The module cursor goes to the first module and every
  // search starts afresh. 0; 1 no store, no modules or no tree; 13 no such module.
  int RemoveMib(std::string_view moduleName);

  // Keeps a copy of the store in memory (in place of one kept before), compiles not yet saved
  // included, for a recompile that may have to be undone. 0; 1 no store, or a store that
  // cannot be written (see SerializeStore); 3 no memory; nothing is kept then.
  int KeepStore();
  // Makes the copy that KeepStore kept the store again and drops it; the module cursor goes to
  // the first module and every search starts afresh. 0; 1 no copy kept (the store is
  // unchanged).
  int PutBackKeptStore();
  // Drops the copy that KeepStore kept, if any.
  void DropKeptStore() { kept_.reset(); }

  NodeSearch::ArcResult FindOid(std::string_view arcText, bool below) {
    return search_.FindOid(store_.get(), arcText, below);
  }
  std::optional<NodeReport> FindId(std::string_view text, bool restart, bool partial) {
    return search_.FindId(store_.get(), text, restart, partial);
  }

 private:
  bool HasModulesAndTree() const;
  const _MIB_MODULE* FindModule(std::string_view name) const;
  void MoveModuleCursorToFirst();

  std::unique_ptr<_MIB_LIST> store_;
  // KeepStore's copy: the store file's bytes it would be saved as.
  std::optional<std::vector<std::uint8_t>> kept_;
  // What the store saw last of each store file it read or wrote.
  std::map<std::filesystem::path, StoreFileSeen> seen_;
  std::optional<std::size_t> moduleCursor_;  // none: past the last module
  NodeSearch search_;
  MibPrompt prompt_;
  ServiceControlFunction services_;
  std::chrono::milliseconds lockWait_;
  std::chrono::milliseconds compileWait_;
  std::function<void()> meanwhile_;
  std::unique_ptr<LockFileHold> compileTurn_;
};

}  // namespace cvd::mib
