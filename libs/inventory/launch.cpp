#include "libs/inventory/launch.h"

#include "platform/netbrowse/names.h"
#include "platform/text/hex_text.h"

namespace cvd::inventory {
namespace {

// Unreserved URL characters (RFC 3986) and the '$' of administrative shares ("C$").
constexpr std::string_view kKeptInShareUrl = "-._~$";

}  // namespace

Launcher DetachedLauncher() {
  return [](const std::vector<std::string>& argv, const process::StartOptions& options) {
    return process::StartDetached(argv, options);
  };
}

std::string ShareUrl(std::string_view server, std::string_view share) {
  return "smb://" + PercentEncoded(netbrowse::ComputerPart(server), kKeptInShareUrl) + "/" +
         PercentEncoded(share, kKeptInShareUrl);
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
