#include "mib/mosy/mosy_run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "mib/compiler/compile_log.h"
#include "mib/mosy/definitions.h"
#include "mib/mosy/import_scan.h"
#include "mib/mosy/smi_messages.h"
#include "mib/mosy/smi_reader.h"

namespace cvd::mosy {
namespace {

namespace fs = std::filesystem;

// The child's whole work: parse, write the temporary file, report through its exit code.
int ParseAndWrite(const std::string& mibFile, const std::vector<std::string>& searchPath,
                  const std::string& tempFile) {
  std::optional<DefModule> module = ReadMibModule(mibFile, searchPath, AppendLog);
  if (!module) return 1;
  std::ofstream out(tempFile, std::ios::binary | std::ios::trunc);
  std::vector<std::string> skipped;
  WriteDefinitions(*module, out, skipped);
  for (const std::string& what : skipped) {
    AppendLog("Warning: " + module->name + ": " + what + " left out: a name or OID is too long.\n");
  }
  out.close();
  if (!out) {
    AppendLog("Error: " + tempFile + ": " + std::strerror(errno) + "\n");
    return 1;
  }
  return 0;
}

std::uintmax_t LogSize() {
  std::error_code error;
  std::uintmax_t size = fs::file_size(kLogFile, error);
  return error ? 0 : size;
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

std::vector<std::string> SearchPath(const std::string& mibFile, const std::string& baseFolder,
                                    const std::string& userPath) {
  std::vector<std::string> folders;
  fs::path own = fs::path(mibFile).parent_path();
  folders.push_back(own.empty() ? "." : own.string());
  if (!baseFolder.empty()) folders.push_back(baseFolder);
  std::size_t start = 0;
  while (start <= userPath.size()) {
    std::size_t end = userPath.find(':', start);
    if (end == std::string::npos) end = userPath.size();
    if (end > start) folders.push_back(userPath.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

void AppendLog(const std::string& line) { cvd::mib::AppendToLog(kLogFile, line); }

int RunMosy(const std::string& mibFile, const std::vector<std::string>& searchPath) {
  // A definitions file left by an earlier run must not pass for this run's result.
  RemoveQuietly(kDefinitionsFile);
  std::error_code error;
  if (fs::is_directory(mibFile, error)) {
    AppendLog(ValidUtf8("Error: " + mibFile + ": this is a folder, not a MIB file.\n"));
    return 2;
  }
  std::ifstream probe(mibFile);
  if (!probe) {
    AppendLog(ValidUtf8("Error: " + mibFile + ": cannot open the MIB file.\n"));
    return 2;
  }
  if (probe.peek() == std::ifstream::traits_type::eof()) {
    AppendLog(ValidUtf8("Error: " + mibFile + ": the MIB file is empty.\n"));
    return 1;
  }
  probe.close();

  char tempName[] = "mymibs.def.XXXXXX";
  int fd = mkstemp(tempName);
  if (fd < 0) {
    AppendLog(std::string("Error: cannot create a file in the current folder: ") +
              std::strerror(errno) + "\n");
    return 1;
  }
  close(fd);

  // Whether the parser said anything is told by the log's growth: a parser that fell over
  // (a signal, or a sanitizer's exit) said nothing.
  std::uintmax_t logSize = LogSize();
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    RemoveQuietly(tempName);
    AppendLog(std::string("Error: cannot start the MIB parser: ") + std::strerror(errno) + "\n");
    return 1;
  }
  if (child == 0) _exit(ParseAndWrite(mibFile, searchPath, tempName));

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  // mkstemp makes the file private; the definitions file gets the mode of any file made here.
  mode_t mask = umask(0);
  umask(mask);
  if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      chmod(tempName, 0666 & ~mask) == 0 && std::rename(tempName, kDefinitionsFile) == 0) {
    return 0;
  }
  RemoveQuietly(tempName);
  if (status != -1 && (WIFSIGNALED(status) || LogSize() == logSize)) {
    // The parser is known to fall over when a module further down the imports is missing;
    // name those modules so the user knows what to add.
    std::vector<std::string> missing = MissingImports(mibFile, searchPath);
    for (const std::string& module : missing) AppendLog(MissingModuleLine(mibFile, module));
    if (missing.empty()) {
      std::string how = WIFSIGNALED(status) ? "on signal " + std::to_string(WTERMSIG(status))
                                            : "with code " + std::to_string(WEXITSTATUS(status));
      AppendLog(ValidUtf8("Error: " + mibFile + ": the MIB parser stopped " + how + ".\n"));
    }
  }
  return 1;
}

}  // namespace cvd::mosy
