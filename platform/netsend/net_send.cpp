/*
 * Finds the netsend program, starts it detached with the destination and text as separate
 * arguments, and names the file where messages are kept. SendNetMessage is StartNetMessage without
 * the pid.
 */
#include "platform/netsend/net_send.h"

#include <cstdlib>

#include "platform/process/process.h"

namespace cvd::netsend {

std::filesystem::path NetSendProgram() {
  // A variable that is set but empty counts as unset.
  if (const char* configured = std::getenv(kProgramVariable); configured && *configured)
    return configured;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = self.parent_path() / "netsend";
    // With the error code passed, a failed check does not throw but falls through to the installed
    // program.
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return std::filesystem::path(CVD_INSTALL_BINDIR) / "netsend";
}

std::filesystem::path MessageFile(const std::filesystem::path& root) {
  return root / "netsend" / "messages.txt";
}

long SendNetMessage(const std::string& destination, const std::string& text) {
  return StartNetMessage(destination, text, nullptr);
}

long StartNetMessage(const std::string& destination, const std::string& text, pid_t* pid) {
  process::StartOptions options;
  options.newSession = true;
  return process::StartDetached({NetSendProgram().string(), destination, text}, options, pid);
}

}  // namespace cvd::netsend
