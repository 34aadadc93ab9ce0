/*
 * Turns share and web site requests into argument vectors for the launcher. Missing names or
 * programs are refused before anything is started, and a failed hand-off is reported as false.
 */
#include "libs/inventory/launch.h"

#include "platform/netbrowse/names.h"
#include "platform/text/hex_text.h"

namespace cvd::inventory {
namespace {

// Unreserved URL characters (RFC 3986) and the '$' of administrative shares ("C$").
constexpr std::string_view kKeptInShareUrl = "-._~$";

}  // namespace

// Encodes both parts separately, so the slash between them is the sole separator: a "/" inside a
// share name becomes %2F.
std::string ShareUrl(std::string_view server, std::string_view share) {
  return "smb://" + PercentEncoded(netbrowse::ComputerPart(server), kKeptInShareUrl) + "/" +
         PercentEncoded(share, kKeptInShareUrl);
}

bool OpenShare(ui::Launcher& launcher, const char* server, const char* share) {
  if (server == nullptr || share == nullptr || netbrowse::ComputerPart(server).empty())
    return false;
  return !launcher.handOff({ui::kDesktopOpener, ShareUrl(server, share)}, "/").failed();
}

bool OpenWebSite(ui::Launcher& launcher, const SuiteSettings& settings) {
  std::string browser;
  if (!settings.browserProgram(browser) || browser.empty()) return false;
  return !launcher.handOff({browser, settings.webSite()}, {}).failed();
}

}  // namespace cvd::inventory
