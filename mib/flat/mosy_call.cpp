/*
 * Runs mosy on one MIB file inside `folder` and returns its exit code, or -1 when it could not be
 * started.
 */
#include "mib/flat/mosy_call.h"

#include <system_error>

#include "mib/compiler/compile_log.h"
#include "mib/compiler/definitions_compiler.h"
#include "platform/process/process.h"

namespace cvd::mib {

int CallMosy(const std::string& mibFile, const std::filesystem::path& folder) {
  std::error_code ignored;
  // Old results go first, so a failed run cannot leave them to pass for its own.
  std::filesystem::remove(folder / kDefinitionsFile, ignored);
  std::filesystem::remove(folder / kCompileLogFile, ignored);

  std::error_code error;
  // Made absolute before the folder change below, which would alter what a relative path means.
  std::filesystem::path program = std::filesystem::absolute(folder, error) / kMosyProgram;
  if (error) return -1;
  std::filesystem::current_path(folder, error);
  if (error) return -1;

  process::StartOptions options;
  options.newSession = true;  // away from the window's terminal and its signals
  process::Process mosy;
  if (process::Start({program.string(), mibFile}, options, mosy) != win32::kErrorSuccess) {
    return -1;
  }
  mosy.wait();
  return static_cast<int>(mosy.exitCode());
}

}  // namespace cvd::mib
