// The MIB compiler window's view of liboidforge.so: one store kept inside the library for the
// whole process, reached only through the library's flat MpEi functions. OidForge names those
// calls with C++ texts; BoundOidForge binds each function by name (dlopen/dlsym) the first
// time it is called, hands the library buffers filled with zero bytes and takes a returned
// text up to its first zero byte.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "ui/prompt.h"

namespace cvd::oidscope {

// The library file, found by the dynamic linker's search (the program's run path included).
inline constexpr const char* kOidForgeLibrary = "liboidforge.so";

// The save's status when the store file was changed by another program since the store was
// read from it: nothing was written.
inline constexpr int kStoreChangedStatus = 15;
// The save's status when another program kept the store file locked for the whole of the
// library's wait: nothing was written.
inline constexpr int kStoreBusyStatus = 16;

// Thrown when the library or one of its functions cannot be found; what() describes it.
class OidForgeMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A node that a search found: the module of the definition reported, and the node's name.
struct FoundNode {
  std::string module;
  std::string node;
};

class OidForge {
 public:
  virtual ~OidForge() = default;

  virtual int loadMibs(const std::string& storeFile) = 0;
  // 1 and the next module's name; 0 past the last module.
  virtual int loadModules(std::string& name) = 0;
  virtual int callMosy(const std::string& mibFile, const std::string& folder) = 0;
  // This window's turn in the folder for mosy's run and the compile, which the windows take
  // around both (the wait paints through the pump): 0 held until endCompile;
  // kStoreBusyStatus another window kept its turn for the whole wait; 6 no lock file.
  virtual int beginCompile(const std::string& folder) = 0;
  virtual void endCompile() = 0;
  // `name` is left alone when the definitions file names no module.
  virtual int checkMibFile(const std::string& defFile, std::string& name) = 0;
  virtual int saveMibFile(const std::string& storeFile) = 0;
  virtual int removeMib(const std::string& module) = 0;
  virtual int compileFile(const std::string& defFile) = 0;
  virtual int restoreMibFile(const std::string& backupFile) = 0;
  virtual int getLatestCompiledMibName(const std::string& defFile, std::string& name) = 0;
  // Writes the store; on success the library asks through the prompt whether to restart the
  // services that read it.
  virtual int saveMibs(const std::string& storeFile) = 0;
  // The library's copy of the store in memory, kept while a module is recompiled: kept (0 when
  // it was), put back as the store (0 when there was one), dropped.
  virtual int keepStore() = 0;
  virtual int putBackKeptStore() = 0;
  virtual void dropKeptStore() = 0;
  // What runs while the library waits for another writer's lock on the store file (a save,
  // the put-back of a backup): the window's painting. It must not call the library.
  virtual void setWaitPump(std::function<void()> pump) = 0;
  virtual int dumpMibContents(const std::string& outFile, const std::string& module) = 0;
  virtual int dumpTraps(const std::string& outFile) = 0;
  // `found` holds what the walk's earlier arcs found and is left as it is where the library
  // writes nothing (the arc "0"): one FoundNode serves one OID search.
  virtual int findOid(const std::string& component, FoundNode& found, bool descend) = 0;
  virtual int findId(const std::string& text, FoundNode& found, bool restart, bool partial) = 0;
};

// liboidforge.so bound by name. The library's questions and messages (the service restart
// after a save) are shown through `prompt`.
class BoundOidForge : public OidForge {
 public:
  explicit BoundOidForge(ui::Prompt& prompt, std::string libraryFile = kOidForgeLibrary);
  ~BoundOidForge() override;
  BoundOidForge(const BoundOidForge&) = delete;
  BoundOidForge& operator=(const BoundOidForge&) = delete;

  int loadMibs(const std::string& storeFile) override;
  int loadModules(std::string& name) override;
  int callMosy(const std::string& mibFile, const std::string& folder) override;
  int beginCompile(const std::string& folder) override;
  void endCompile() override;
  int checkMibFile(const std::string& defFile, std::string& name) override;
  int saveMibFile(const std::string& storeFile) override;
  int removeMib(const std::string& module) override;
  int compileFile(const std::string& defFile) override;
  int restoreMibFile(const std::string& backupFile) override;
  int getLatestCompiledMibName(const std::string& defFile, std::string& name) override;
  int saveMibs(const std::string& storeFile) override;
  int keepStore() override;
  int putBackKeptStore() override;
  void dropKeptStore() override;
  void setWaitPump(std::function<void()> pump) override { pump_ = std::move(pump); }
  int dumpMibContents(const std::string& outFile, const std::string& module) override;
  int dumpTraps(const std::string& outFile) override;
  int findOid(const std::string& component, FoundNode& found, bool descend) override;
  int findId(const std::string& text, FoundNode& found, bool restart, bool partial) override;

  // The library's prompt callback: a box of `style` shown through the window's prompt.
  int ask(const char* text, const char* title, unsigned int style);
  // The library's wait callback: the pump, when there is one.
  void whileWaiting() {
    if (pump_) pump_();
  }

 private:
  void* function(const char* name);
  template <typename Function>
  Function* bind(const char* name) {
    return reinterpret_cast<Function*>(function(name));
  }

  ui::Prompt& prompt_;
  std::string libraryFile_;
  void* handle_ = nullptr;
  std::function<void()> pump_;
};

// The characters of `text` before its first zero byte.
std::string RemoveAfterNull(const std::string& text);

}  // namespace cvd::oidscope
