// The flat interface: the process's one FlatMib, and the copying of texts into the caller's
// buffers.
#include "mib/oidforge/flat_exports.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "mib/flat/compiled_name.h"
#include "mib/flat/file_backup.h"
#include "mib/flat/flat_mib.h"
#include "mib/flat/mosy_call.h"
#include "mib/store/store_file.h"

namespace {

using namespace cvd::mib;

inline constexpr char kNoMoreModules[] = "No more modules";

// Made by the first export that needs it and shared by all later calls, which is how the store,
// the cursors and the callbacks last from one call to the next.
FlatMib& Library() {
  static FlatMib library(ControlServiceAndWait);
  return library;
}

std::string_view Text(const char* text) { return text != nullptr ? text : ""; }

// Copies at most size - 1 characters and the terminating zero.
void CopyOut(char* buffer, std::size_t size, std::string_view text) {
  if (buffer == nullptr) return;
  // `size` must be at least 1, since size - 1 would wrap round at 0. With a 68-byte module buffer,
  // a 100-character name is cut to 67 characters and the zero lands in the last byte.
  std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

void CopyOut(char* moduleOut, char* nodeOut, const NodeReport& report) {
  CopyOut(moduleOut, kMpEiModuleBufferSize, report.module);
  CopyOut(nodeOut, kMpEiNameBufferSize, report.node);
}

// Runs an export; running out of memory (or any other surprise) gives `failure`.
template <typename Work>
int Guard(int failure, Work&& work) noexcept {
  // No exception may cross the C interface into the window. Each caller picks the `failure` that
  // its own results use for "did not work", so MP_NO_MEMORY from an export can also stand for some
  // other exception.
  try {
    return work();
  } catch (...) {
    return failure;
  }
}

}  // namespace

int MpEiSetPromptCallback(MpEiPromptCallback callback, void* context) {
  Library().SetPrompt({callback, context});
  return 0;
}

int MpEiSetWaitCallback(MpEiWaitCallback callback, void* context) {
  std::function<void()> meanwhile;
  // A null callback leaves `meanwhile` empty instead of wrapping a null pointer, which would be
  // called during the wait.
  if (callback != nullptr) meanwhile = [callback, context] { callback(context); };
  Library().SetWaitCallback(std::move(meanwhile));
  return 0;
}

int MpEiLoadMibs(const char* path) {
  return Guard(MP_NO_MEMORY, [&] { return Library().LoadMibs(StoreFileOrDefault(path)); });
}

int MpEiLoadModules(char* nameOut) {
  return Guard(0, [&] {
    std::optional<std::string> name = Library().NextModule();
    // Both arms become one temporary string that lives until CopyOut returns, so the view of it
    // stays valid. At the end the buffer gets the closing text although the result is 0.
    CopyOut(nameOut, kMpEiModuleBufferSize, name ? *name : kNoMoreModules);
    return name ? 1 : 0;
  });
}

int MpEiCallMosy(const char* mibFile, const char* dir) {
  // A null argument gives the same -1 as a mosy that cannot be started, and nothing is deleted in
  // the folder.
  if (mibFile == nullptr || dir == nullptr) return -1;
  return Guard(-1, [&] { return CallMosy(mibFile, dir); });
}

int MpEiBeginCompile(const char* dir) {
  if (dir == nullptr) return MP_FILE_NOT_ACCESSIBLE;
  return Guard(MP_NO_MEMORY, [&] { return Library().BeginCompile(dir); });
}

int MpEiEndCompile() {
  Library().EndCompile();
  return 0;
}

int MpEiCompileFile(const char* defFile) {
  return Guard(MP_NO_MEMORY, [&] { return Library().CompileFile(Text(defFile)); });
}

int MpEiSaveMibs(const char* path, void* owner) {
  return Guard(MP_GENERAL_ERROR,
               [&] { return Library().SaveMibs(StoreFileOrDefault(path), owner); });
}

int MpEiDumpMibContents(const char* outFile, const char* moduleName) {
  return Guard(MP_NO_MEMORY,
               [&] { return Library().DumpMibContents(Text(outFile), Text(moduleName)); });
}

int MpEiCheckMibFile(const char* defFile, char* nameOut) {
  return Guard(1, [&] {
    // The caller's text goes in as the starting name, because it is the one looked up when the
    // file yields none. At most 259 characters are read, so a buffer without a terminating zero is
    // not overrun.
    std::string name =
        nameOut != nullptr ? std::string(nameOut, strnlen(nameOut, kMpEiNameBufferSize - 1)) : "";
    int result = Library().CheckMibFile(Text(defFile), name);
    // Copied back whatever the result; where no name was read, this writes the caller's own text
    // again.
    CopyOut(nameOut, kMpEiNameBufferSize, name);
    return result;
  });
}

int MpEiSaveMibFile(const char* path) {
  // The helper's true becomes 0 and false becomes 1; a null path counts as a failed copy.
  return Guard(1, [&] { return path != nullptr && BackUpStoreFile(path) ? 0 : 1; });
}

int MpEiRestoreMibFile(const char* bakPath) {
  return Guard(1, [&] {
    // Hands over the library's wait, so that the window's wait callback also runs while this call
    // waits for the store file's lock.
    return bakPath != nullptr && RestoreStoreFile(bakPath, Library().WriterWait()) ? 0 : 1;
  });
}

int MpEiKeepStore() {
  return Guard(MP_NO_MEMORY, [&] { return Library().KeepStore(); });
}

int MpEiPutBackKeptStore() {
  return Guard(MP_NO_MEMORY, [&] { return Library().PutBackKeptStore(); });
}

int MpEiDropKeptStore() {
  Library().DropKeptStore();
  return 0;
}

int MpEiRemoveMib(const char* moduleName) {
  return Guard(MP_GENERAL_ERROR, [&] { return Library().RemoveMib(Text(moduleName)); });
}

int MpEiDumpTraps(const char* outFile) {
  return Guard(MP_NO_MEMORY, [&] { return Library().DumpTraps(Text(outFile)); });
}

int MpEiFindOid(const char* arcText, char* moduleOut, char* nodeOut, int below) {
  return Guard(0, [&] {
    NodeSearch::ArcResult result = Library().FindOid(Text(arcText), below != 0);
    // Found and reported are separate: the arc "0" gives 1 without a report, and the caller's
    // buffers then keep their contents.
    if (result.report) CopyOut(moduleOut, nodeOut, *result.report);
    return result.found ? 1 : 0;
  });
}

int MpEiFindId(const char* text, char* moduleOut, char* nodeOut, int restart, int partial) {
  return Guard(0, [&] {
    std::optional<NodeReport> report = Library().FindId(Text(text), restart != 0, partial != 0);
    // Without a report neither buffer is written, so the window must go by the result and not by
    // the texts.
    if (report) CopyOut(moduleOut, nodeOut, *report);
    return report ? 1 : 0;
  });
}

int MpEiGetLatestCompiledMibName(const char* defFile, char* nameOut) {
  return Guard(MP_NO_MEMORY, [&] {
    std::string name;
    MP_STATUS status = LatestCompiledMibName(Text(defFile), name);
    // On failure the caller's buffer keeps what it held, unlike in MpEiCheckMibFile, which writes
    // its name back each time.
    if (status == MP_SUCCESS) CopyOut(nameOut, kMpEiNameBufferSize, name);
    return static_cast<int>(status);
  });
}
