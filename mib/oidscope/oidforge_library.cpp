/*
 * Opens the MIB library at run time and passes each request of the window logic to an exported
 * function found by name. The library is opened by the first lookup, which also registers two
 * callbacks leading back to this object; the destructor clears them before it closes the handle.
 * Names come back through zero-filled buffers cut at the first null byte. Result codes are handed
 * on as they come, while a library or function that cannot be found throws OidForgeMissing.
 */
#include "mib/oidscope/oidforge_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <vector>

#include "mib/oidforge/flat_exports.h"

namespace cvd::oidscope {

namespace {

// Every buffer handed to the library: the window's 257 characters, or more when the library
// may write a longer node name, all zero bytes before the call.
constexpr std::size_t kBufferSize = std::max<std::size_t>(257, kMpEiNameBufferSize);

struct Buffer {
  Buffer() = default;
  // A buffer that already holds `text`, as one the library wrote into on an earlier call.
  explicit Buffer(const std::string& text) {
    // Copies one byte less than the buffer holds, so the last byte stays zero: with 257 bytes, a
    // text of 300 characters is cut to 256.
    std::copy_n(text.begin(), std::min(text.size(), kBufferSize - 1), bytes.begin());
  }
  // Initialized before either constructor's body runs, so the copying constructor also starts from
  // zero bytes.
  std::vector<char> bytes = std::vector<char>(kBufferSize, '\0');
  char* data() { return bytes.data(); }
  // Goes by the buffer's size instead of trusting a terminator, so a buffer filled to its last
  // byte is not read past its end.
  std::string text() const { return RemoveAfterNull(std::string(bytes.begin(), bytes.end())); }
};

// The library takes a plain function pointer, so the object travels as the context pointer that
// function() registered.
int PromptTrampoline(void*, const char* text, const char* title, unsigned int style,
                     void* context) {
  return static_cast<BoundOidForge*>(context)->ask(text, title, style);
}

void WaitTrampoline(void* context) { static_cast<BoundOidForge*>(context)->whileWaiting(); }

// The library writes "\n" between lines; the window's boxes take "\r".
std::string WindowLineBreaks(std::string text) {
  // Replaces character for character: "a\nb" becomes "a\rb", and a "\r\n" pair would become two
  // "\r".
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

}  // namespace

// Without a null byte, find gives npos and the whole text is returned.
std::string RemoveAfterNull(const std::string& text) { return text.substr(0, text.find('\0')); }

BoundOidForge::BoundOidForge(ui::Prompt& prompt, std::string libraryFile)
    : prompt_(prompt), libraryFile_(std::move(libraryFile)) {}

BoundOidForge::~BoundOidForge() {
  // A null handle means the library was never opened, so no callback is registered.
  if (handle_ == nullptr) return;
  // Looked up with dlsym directly, because function() throws for a missing name and an exception
  // must not leave a destructor. The callbacks are cleared because the library can stay loaded
  // after dlclose when something else holds it, and would then keep a pointer to a destroyed
  // object.
  if (auto* clear = reinterpret_cast<decltype(&MpEiSetPromptCallback)>(
          dlsym(handle_, "MpEiSetPromptCallback")))
    clear(nullptr, nullptr);
  if (auto* clear =
          reinterpret_cast<decltype(&MpEiSetWaitCallback)>(dlsym(handle_, "MpEiSetWaitCallback")))
    clear(nullptr, nullptr);
  dlclose(handle_);
}

void* BoundOidForge::function(const char* name) {
  if (handle_ == nullptr) {
    handle_ = dlopen(libraryFile_.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The handle stays null after a failure, so the next call tries to open the library again.
    if (handle_ == nullptr) throw OidForgeMissing(dlerror());
    // The library's questions and waits come back to this object for as long as it holds the
    // library.
    auto* setPrompt =
        reinterpret_cast<decltype(&MpEiSetPromptCallback)>(dlsym(handle_, "MpEiSetPromptCallback"));
    // A library without this setter is still accepted; only a missing function that was asked for
    // by name throws.
    if (setPrompt != nullptr) setPrompt(&PromptTrampoline, this);
    auto* setWait =
        reinterpret_cast<decltype(&MpEiSetWaitCallback)>(dlsym(handle_, "MpEiSetWaitCallback"));
    if (setWait != nullptr) setWait(&WaitTrampoline, this);
  }
  void* found = dlsym(handle_, name);
  if (found == nullptr) throw OidForgeMissing(libraryFile_ + ": no function " + name);
  return found;
}

int BoundOidForge::ask(const char* text, const char* title, unsigned int style) {
  bool yesNo = (style & MP_PROMPT_YESNO) != 0;
  ui::Message message{title, WindowLineBreaks(text), ui::Icon::None,
                      yesNo ? ui::Buttons::YesNo : ui::Buttons::Ok};
  // The icon is one value within these four bits, so it is compared as a whole and not tested bit
  // by bit; other values show no icon.
  switch (style & 0xF0u) {
    case MP_PROMPT_ICONQUESTION:
      message.icon = ui::Icon::Question;
      break;
    case MP_PROMPT_ICONEXCLAMATION:
      message.icon = ui::Icon::Warning;
      break;
    default:
      break;
  }
  // The answer's numeric value goes back to the library, so renumbering ui::Answer would change
  // what the library reads.
  return static_cast<int>(prompt_.show(message));
}

int BoundOidForge::loadMibs(const std::string& storeFile) {
  return bind<decltype(MpEiLoadMibs)>("MpEiLoadMibs")(storeFile.c_str());
}

// Hands out one name per call; the caller repeats it while the result is 1. The name is
// overwritten whatever the result, so the result must be checked first.
int BoundOidForge::loadModules(std::string& name) {
  Buffer buffer;
  int result = bind<decltype(MpEiLoadModules)>("MpEiLoadModules")(buffer.data());
  name = buffer.text();
  return result;
}

int BoundOidForge::callMosy(const std::string& mibFile, const std::string& folder) {
  return bind<decltype(MpEiCallMosy)>("MpEiCallMosy")(mibFile.c_str(), folder.c_str());
}

int BoundOidForge::beginCompile(const std::string& folder) {
  return bind<decltype(MpEiBeginCompile)>("MpEiBeginCompile")(folder.c_str());
}

// MainLogic's CompileTurn calls this only after beginCompile returned 0.
void BoundOidForge::endCompile() { bind<decltype(MpEiEndCompile)>("MpEiEndCompile")(); }

int BoundOidForge::checkMibFile(const std::string& defFile, std::string& name) {
  Buffer buffer;
  int result = bind<decltype(MpEiCheckMibFile)>("MpEiCheckMibFile")(defFile.c_str(), buffer.data());
  // When the library wrote no name, the caller's text stays as it was; the other lookups here
  // overwrite it.
  if (buffer.bytes[0] != '\0') name = buffer.text();
  return result;
}

int BoundOidForge::saveMibFile(const std::string& storeFile) {
  return bind<decltype(MpEiSaveMibFile)>("MpEiSaveMibFile")(storeFile.c_str());
}

int BoundOidForge::removeMib(const std::string& module) {
  return bind<decltype(MpEiRemoveMib)>("MpEiRemoveMib")(module.c_str());
}

int BoundOidForge::compileFile(const std::string& defFile) {
  return bind<decltype(MpEiCompileFile)>("MpEiCompileFile")(defFile.c_str());
}

int BoundOidForge::restoreMibFile(const std::string& backupFile) {
  return bind<decltype(MpEiRestoreMibFile)>("MpEiRestoreMibFile")(backupFile.c_str());
}

int BoundOidForge::getLatestCompiledMibName(const std::string& defFile, std::string& name) {
  Buffer buffer;
  int result = bind<decltype(MpEiGetLatestCompiledMibName)>("MpEiGetLatestCompiledMibName")(
      defFile.c_str(), buffer.data());
  name = buffer.text();
  return result;
}

int BoundOidForge::saveMibs(const std::string& storeFile) {
  return bind<decltype(MpEiSaveMibs)>("MpEiSaveMibs")(storeFile.c_str(), nullptr);
}

// After a successful keep, MainLogic ends with either putBackKeptStore, when the compile failed,
// or dropKeptStore, when it succeeded.
int BoundOidForge::keepStore() { return bind<decltype(MpEiKeepStore)>("MpEiKeepStore")(); }

int BoundOidForge::putBackKeptStore() {
  return bind<decltype(MpEiPutBackKeptStore)>("MpEiPutBackKeptStore")();
}

void BoundOidForge::dropKeptStore() { bind<decltype(MpEiDropKeptStore)>("MpEiDropKeptStore")(); }

int BoundOidForge::dumpMibContents(const std::string& outFile, const std::string& module) {
  return bind<decltype(MpEiDumpMibContents)>("MpEiDumpMibContents")(outFile.c_str(),
                                                                    module.c_str());
}

int BoundOidForge::dumpTraps(const std::string& outFile) {
  return bind<decltype(MpEiDumpTraps)>("MpEiDumpTraps")(outFile.c_str());
}

// `found` is both input and output: a walk must pass the same object for each arc, since a new one
// would start the buffers empty.
int BoundOidForge::findOid(const std::string& component, FoundNode& found, bool descend) {
  // One pair of buffers serves a whole OID walk: the arc "0" is found without writing them,
  // so the node of the arc before it still stands.
  Buffer module(found.module), node(found.node);
  int result = bind<decltype(MpEiFindOid)>("MpEiFindOid")(component.c_str(), module.data(),
                                                          node.data(), descend ? 1 : 0);
  found = {module.text(), node.text()};
  return result;
}

int BoundOidForge::findId(const std::string& text, FoundNode& found, bool restart, bool partial) {
  // Starts from empty buffers, unlike findOid, so names from an earlier match do not survive a
  // search that writes nothing.
  Buffer module, node;
  int result = bind<decltype(MpEiFindId)>("MpEiFindId")(text.c_str(), module.data(), node.data(),
                                                        restart ? 1 : 0, partial ? 1 : 0);
  found = {module.text(), node.text()};
  return result;
}

}  // namespace cvd::oidscope
