#include "libs/inventory/launch.h"

#include <cctype>

#include "platform/netbrowse/names.h"

namespace cvd::inventory {
namespace {

std::string PercentEncoded(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '$') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

Launcher DetachedLauncher() {
  return [](const std::vector<std::string>& argv, const process::StartOptions& options) {
    return process::StartDetached(argv, options);
  };
}

std::string ShareUrl(std::string_view server, std::string_view share) {
  return "smb://" + PercentEncoded(netbrowse::ComputerPart(server)) + "/" + PercentEncoded(share);
}

bool OpenShare(const Launcher& launch, const char* server, const char* share) {
  if (server == nullptr || share == nullptr || netbrowse::ComputerPart(server).empty())
    return false;
  process::StartOptions options;
  options.workingDirectory = "/";
  options.newSession = true;
  return launch({kFileManagerOpener, ShareUrl(server, share)}, options) == win32::kErrorSuccess;
}

bool OpenWebSite(const Launcher& launch, const SuiteSettings& settings) {
  std::string browser;
  if (!settings.browserProgram(browser) || browser.empty()) return false;
  process::StartOptions options;
  options.newSession = true;
  return launch({browser, settings.webSite()}, options) == win32::kErrorSuccess;
}

}  // namespace cvd::inventory
