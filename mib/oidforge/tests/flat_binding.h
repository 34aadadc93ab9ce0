// liboidforge.so's flat interface bound as the MIB compiler window binds it: dlopen, then
// dlsym of each function by name. The tests do not link the library, so closing the binding
// unloads it and the next binding starts with no store and no cursors.
#pragma once

#include <dlfcn.h>
#include <ostream>
#include <stdexcept>
#include <string>

#include "mib/oidforge/flat_exports.h"

namespace cvd::mib::testing {

class FlatBinding {
 public:
  FlatBinding() : handle_(dlopen(OIDFORGE_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
    Bind(SetPromptCallback, "MpEiSetPromptCallback");
    Bind(SetWaitCallback, "MpEiSetWaitCallback");
    Bind(LoadMibs, "MpEiLoadMibs");
    Bind(LoadModules, "MpEiLoadModules");
    Bind(CallMosy, "MpEiCallMosy");
    Bind(CompileFile, "MpEiCompileFile");
    Bind(SaveMibs, "MpEiSaveMibs");
    Bind(DumpMibContents, "MpEiDumpMibContents");
    Bind(CheckMibFile, "MpEiCheckMibFile");
    Bind(SaveMibFile, "MpEiSaveMibFile");
    Bind(RestoreMibFile, "MpEiRestoreMibFile");
    Bind(RemoveMib, "MpEiRemoveMib");
    Bind(KeepStore, "MpEiKeepStore");
    Bind(PutBackKeptStore, "MpEiPutBackKeptStore");
    Bind(DropKeptStore, "MpEiDropKeptStore");
    Bind(DumpTraps, "MpEiDumpTraps");
    Bind(FindOid, "MpEiFindOid");
    Bind(FindId, "MpEiFindId");
    Bind(GetLatestCompiledMibName, "MpEiGetLatestCompiledMibName");
  }
  ~FlatBinding() { dlclose(handle_); }
  FlatBinding(const FlatBinding&) = delete;
  FlatBinding& operator=(const FlatBinding&) = delete;

  // True when no binding holds the library any more.
  static bool Unloaded() {
    void* handle = dlopen(OIDFORGE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return true;
    dlclose(handle);
    return false;
  }

  decltype(MpEiSetPromptCallback)* SetPromptCallback = nullptr;
  decltype(MpEiSetWaitCallback)* SetWaitCallback = nullptr;
  decltype(MpEiLoadMibs)* LoadMibs = nullptr;
  decltype(MpEiLoadModules)* LoadModules = nullptr;
  decltype(MpEiCallMosy)* CallMosy = nullptr;
  decltype(MpEiCompileFile)* CompileFile = nullptr;
  decltype(MpEiSaveMibs)* SaveMibs = nullptr;
  decltype(MpEiDumpMibContents)* DumpMibContents = nullptr;
  decltype(MpEiCheckMibFile)* CheckMibFile = nullptr;
  decltype(MpEiSaveMibFile)* SaveMibFile = nullptr;
  decltype(MpEiRestoreMibFile)* RestoreMibFile = nullptr;
  decltype(MpEiRemoveMib)* RemoveMib = nullptr;
  decltype(MpEiKeepStore)* KeepStore = nullptr;
  decltype(MpEiPutBackKeptStore)* PutBackKeptStore = nullptr;
  decltype(MpEiDropKeptStore)* DropKeptStore = nullptr;
  decltype(MpEiDumpTraps)* DumpTraps = nullptr;
  decltype(MpEiFindOid)* FindOid = nullptr;
  decltype(MpEiFindId)* FindId = nullptr;
  decltype(MpEiGetLatestCompiledMibName)* GetLatestCompiledMibName = nullptr;

 private:
  template <typename Function>
  void Bind(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(dlsym(handle_, name));
    if (function == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  }

  void* handle_;
};

// What a find reports: its result and the two buffers, each of the window's size and filled
// with zero bytes before the call.
struct Found {
  int result = 0;
  std::string module;
  std::string node;
  bool operator==(const Found&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.result << " \"" << found.module << "\" \"" << found.node << '"';
  }
};

}  // namespace cvd::mib::testing
