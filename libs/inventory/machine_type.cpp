/*
 * Maps the platform, version and server flags a computer reports to a stored system code. One
 * overload first refines a minor version of 0 from the computer's own version text, then passes
 * everything to the plain decoder.
 */
#include "libs/inventory/machine_type.h"

#include <charconv>

#include "libs/inventory/cvd_util.h"

namespace cvd::inventory {
namespace {

using namespace netbrowse::server_type;

bool IsServer(std::uint32_t type) { return (type & (kServerNt | kDomainController)) != 0; }

}  // namespace

// The code is set to unknown first, so paths that match nothing still leave a defined value. For
// major versions up to 4 the cluster flag is tested before the NT flag, so a cluster node that is
// also a server is coded as a cluster.
bool DecodeMachineType(int platform, int major, int minor, std::uint32_t serverType, int& code) {
  code = kCvdOsUnknown;
  if (platform == int(netbrowse::kPlatformWindows9x)) {
    if (major == 4 && minor == 0) {
      code = kCvdOsWindows95;
    } else if (major == 4 && minor == 10) {
      code = kCvdOsWindows98;
    } else {
      code = kCvdOsWindowsMe;
    }
    return true;
  }
  if (platform != int(netbrowse::kPlatformNt)) return false;
  if (major > 4) {
    if (major == 5 && minor == 0) {
      code = IsServer(serverType) ? kCvdOs2000Server : kCvdOs2000Professional;
    } else {
      code = IsServer(serverType) ? kCvdOsXpServer : kCvdOsXp;
    }
  } else if (serverType & kClusterNt) {
    code = kCvdOsNtCluster;
  } else if (serverType & kNt) {
    code = IsServer(serverType) ? kCvdOsNtServer : kCvdOsNtWorkstation;
  }
  return true;
}

bool DecodeMachineType(const netbrowse::NetworkBrowser& browser, int platform, int major, int minor,
                       std::uint32_t serverType, int& code, std::string_view computer) {
  // A reported 0 may hide the real minor version: 5.0 with a version text of "5.1" becomes 5.1 and
  // decodes as XP instead of 2000.
  if (minor == 0 && !computer.empty()) {
    std::string version;
    if (browser.versionText(computer, version) == netbrowse::kSuccess)
      minor = MinorVersionOf(version);
  }
  return DecodeMachineType(platform, major, minor, serverType, code);
}

int MinorVersionOf(std::string_view version) {
  std::size_t period = version.find('.');
  if (period == std::string_view::npos) return 0;
  version.remove_prefix(period + 1);
  int minor = 0;
  // Parsing stops at the first non-digit, so "4.10.1998" gives 10; without digits the 0 stays.
  std::from_chars(version.data(), version.data() + version.size(), minor);
  return minor;
}

}  // namespace cvd::inventory
