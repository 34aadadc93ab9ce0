/*
 * Finds the running executable's path and sets the last error on failure, so that callers can
 * report it with FormatLastError.
 */
#include "services/shell/own_path.h"

#include "platform/process/program_path.h"
#include "platform/win32/win32_errors.h"

namespace cvd::services {

std::optional<std::string> ShellOwnPath() {
  auto self = process::OwnProgram();
  if (!self) {
    win32::SetLastError(win32::kErrorFileNotFound);
    return std::nullopt;
  }
  return self->string();
}

}  // namespace cvd::services
