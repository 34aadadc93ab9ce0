/*
 * Carries out loading, compiling, saving, dumping and removal on one store in memory. The searches
 * hold positions in the node tree, so an operation that replaces or changes the tree resets them,
 * and the module cursor is kept in step with the module list. Loads and saves share a record of
 * each file as last seen, which lets a save notice another writer's change. A recompile that may
 * be undone calls KeepStore first, then PutBackKeptStore or DropKeptStore.
 */
#include "mib/flat/flat_mib.h"

#include <algorithm>

#include "mib/compiler/compile_log.h"
#include "mib/compiler/definitions_compiler.h"
#include "mib/flat/compiled_name.h"
#include "mib/flat/module_dump.h"
#include "mib/store/mib_error.h"
#include "mib/store/mib_tree.h"
#include "mib/store/module_removal.h"
#include "mib/store/store_codec.h"
#include "mib/store/store_dump.h"
#include "mib/store/store_file.h"

namespace cvd::mib {

bool FlatMib::HasModulesAndTree() const {
  return store_ && !store_->modules.empty() && store_->root;
}

// Dereferences store_ unchecked, so callers test HasModulesAndTree first. The result points into
// the module vector and is good only until that vector changes.
const _MIB_MODULE* FlatMib::FindModule(std::string_view name) const {
  auto found = std::ranges::find(store_->modules, name, &_MIB_MODULE::name);
  return found != store_->modules.end() ? &*found : nullptr;
}

void FlatMib::MoveModuleCursorToFirst() {
  if (store_ && !store_->modules.empty()) {
    moduleCursor_ = 0;
  } else {
    moduleCursor_.reset();
  }
}

MP_STATUS FlatMib::LoadMibs(const std::filesystem::path& storeFile) {
  StoreFileSeen seen;
  MP_STATUS status = RunForStatus([&] {
    std::unique_ptr<_MIB_LIST> loaded = LoadStoreFile(storeFile, &seen);
    // The contents move into the existing object, so a pointer obtained from store() still points
    // at the store after a load.
    if (store_) {
      *store_ = std::move(*loaded);
    } else {
      store_ = std::move(loaded);
    }
  });
  // A file found missing or damaged is seen as well: a save may write it, unless another
  // writer makes or mends it first.
  seen_[storeFile.lexically_normal()] = seen;
  if (status != MP_SUCCESS) return status;
  // The nodes the searches stood on are gone with the old lists.
  search_.Reset();
  if (!store_->modules.empty()) moduleCursor_ = 0;
  return status;
}

// With two modules, successive calls give the first, the second, nothing, then the first again.
// The empty answer ends one round and sets up the next.
std::optional<std::string> FlatMib::NextModule() {
  if (!moduleCursor_ || !store_ || *moduleCursor_ >= store_->modules.size()) {
    MoveModuleCursorToFirst();
    return std::nullopt;
  }
  std::size_t index = (*moduleCursor_)++;
  if (*moduleCursor_ == store_->modules.size()) moduleCursor_.reset();
  return store_->modules[index].name;
}

MP_STATUS FlatMib::CompileFile(const std::filesystem::path& defFile) {
  MP_STATUS status = MP_SUCCESS;
  MP_STATUS failure = RunForStatus([&] {
    if (!store_) store_ = std::make_unique<_MIB_LIST>();
    status = CompileDefinitionsFile(defFile, *store_, kCompileLogFile);
  });
  // Two results are possible: the one the compile returns and the one RunForStatus makes when the
  // compile does not finish. The second wins, because `status` would still say success.
  if (failure != MP_SUCCESS) status = failure;
  // A failed compile takes its nodes out again, and a new module's definitions go in front of
  // older ones: no search position can be trusted afterwards.
  search_.Reset();
  if (status == MP_SUCCESS) MoveModuleCursorToFirst();
  return status;
}

int FlatMib::BeginCompile(const std::filesystem::path& folder) {
  compileTurn_.reset();
  std::filesystem::path lockFile = folder / kDefinitionsFile;
  // += extends the file name itself, where / would look for an entry below it.
  lockFile += ".lock";
  return RunForStatus([&] {
    compileTurn_ = std::make_unique<LockFileHold>(lockFile, LockWait{compileWait_, meanwhile_});
  });
}

MP_STATUS FlatMib::SaveMibs(const std::filesystem::path& storeFile, void* owner) {
  if (store_) {
    // LoadMibs normalises its key in the same way, so "./mymibs.bin" and "mymibs.bin" share one
    // entry.
    const std::filesystem::path key = storeFile.lexically_normal();
    auto known = seen_.find(key);
    StoreFileSeen written;
    MP_STATUS status = RunForStatus([&] {
      // A null pointer tells SaveStoreFile that this store has neither loaded nor saved the file
      // before.
      written = SaveStoreFile(storeFile, *store_, known != seen_.end() ? &known->second : nullptr,
                              WriterWait());
    });
    if (status != MP_SUCCESS) return status;
    seen_[key] = written;
  }
  OfferServiceRestart(prompt_, owner, services_);
  return MP_SUCCESS;
}

int FlatMib::KeepStore() {
  // Dropped first, so that after a failed copy PutBackKeptStore cannot bring back an older state.
  kept_.reset();
  if (!store_) return MP_GENERAL_ERROR;
  // The store file's form is a whole copy that shares nothing with the store.
  return RunForStatus([&] { kept_ = SerializeStore(*store_); });
}

int FlatMib::PutBackKeptStore() {
  if (!kept_) return 1;
  // The copy is parsed into a list of its own before the current store is touched.
  std::unique_ptr<_MIB_LIST> kept = ParseStore(*kept_);
  if (store_) {
    *store_ = std::move(*kept);
  } else {
    store_ = std::move(kept);
  }
  kept_.reset();
  // The nodes the searches stood on are gone with the lists they were in.
  search_.Reset();
  MoveModuleCursorToFirst();
  return 0;
}

int FlatMib::DumpMibContents(const std::filesystem::path& outFile, std::string_view moduleName) {
  if (!HasModulesAndTree()) return MP_GENERAL_ERROR;
  const _MIB_MODULE* module = FindModule(moduleName);
  if (module == nullptr) return MP_NOT_FOUND;
  return RunForStatus([&] {
    WriteTextFile(outFile, [&](std::ostream& out) { WriteModuleNodes(out, *store_, *module); });
  });
}

int FlatMib::DumpTraps(const std::filesystem::path& outFile) {
  if (!store_ || store_->traps.empty()) return MP_GENERAL_ERROR;
  return RunForStatus(
      [&] { WriteTextFile(outFile, [&](std::ostream& out) { WriteTraps(out, *store_); }); });
}

int FlatMib::CheckMibFile(const std::filesystem::path& defFile, std::string& name) {
  // The name is read before the store is looked at, so the caller gets it even when the answer is
  // 1.
  LatestCompiledMibName(defFile, name);
  if (!HasModulesAndTree()) return 1;
  return FindModule(name) != nullptr ? 0 : 1;
}

int FlatMib::RemoveMib(std::string_view moduleName) {
  if (!HasModulesAndTree()) return MP_GENERAL_ERROR;
  const _MIB_MODULE* module = FindModule(moduleName);
  if (module == nullptr) return MP_NOT_FOUND;
  // `module` points into the vector that the erase below shifts, so its id must be used before
  // then.
  RemoveModuleDefinitions(module->id, store_->root);
  CountNodes(store_->root.get());
  // The pointer difference is the record's index: 2 for the third module.
  store_->modules.erase(store_->modules.begin() + (module - store_->modules.data()));
  MoveModuleCursorToFirst();
  search_.Reset();
  return MP_SUCCESS;
}

}  // namespace cvd::mib
