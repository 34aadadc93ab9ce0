#include "services/shell/own_path.h"

#include <filesystem>

#include "platform/win32/win32_errors.h"

namespace cvd::services {

std::optional<std::string> ShellOwnPath() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    win32::SetLastError(win32::kErrorFileNotFound);
    return std::nullopt;
  }
  return self.string();
}

}  // namespace cvd::services
