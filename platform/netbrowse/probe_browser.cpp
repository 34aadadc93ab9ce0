#include "probe_browser.h"

#include "icmp_echo.h"
#include "names.h"

namespace cvd::netbrowse {

ProbeBrowser::ProbeBrowser(LocalSources sources, ProbeSettings settings)
    : LocalBrowser(std::move(sources)), settings_(settings) {}

long ProbeBrowser::probe(std::string_view computer, std::string& name) const {
  computer = ComputerPart(computer);
  std::vector<in_addr> addresses;
  if (long result = addressesOf(computer, addresses); result != kSuccess) return kErrorBadNetPath;

  icmp::EchoSocket socket;
  if (socket.open() != 0) return kErrorAccessDenied;
  icmp::PingOptions options;
  options.timeout = settings_.timeout;
  options.attempts = settings_.attempts;
  if (icmp::Ping(socket, addresses.front(), options).status != icmp::PingStatus::Answered) return kErrorBadNetPath;

  if (!ParseDotted(computer)) {
    name = UpperCase(computer);
  } else if (nameOf(addresses.front(), name) == kSuccess) {
    name = UpperCase(name);
  } else {
    name = std::string(computer);
  }
  return kSuccess;
}

long ProbeBrowser::serverInfo(std::string_view computer, ServerInfo& out) const {
  if (isThisComputer(computer)) return LocalBrowser::serverInfo(computer, out);
  std::string name;
  if (long result = probe(computer, name); result != kSuccess) return result;
  out = ServerInfo{};
  out.name = name;
  out.platformId = kPlatformNt;
  return kSuccess;
}

long ProbeBrowser::workstationInfo(std::string_view computer, WorkstationInfo& out) const {
  if (isThisComputer(computer)) return LocalBrowser::workstationInfo(computer, out);
  std::string name;
  long result = probe(computer, name);
  return result == kSuccess ? kErrorNotSupported : result;
}

long ProbeBrowser::shares(std::string_view computer, std::vector<ShareInfo>& out) const {
  if (isThisComputer(computer)) return LocalBrowser::shares(computer, out);
  std::string name;
  long result = probe(computer, name);
  return result == kSuccess ? kErrorNotSupported : result;
}

long ProbeBrowser::versionText(std::string_view computer, std::string& out) const {
  if (isThisComputer(computer)) return LocalBrowser::versionText(computer, out);
  std::string name;
  long result = probe(computer, name);
  return result == kSuccess ? kErrorNotSupported : result;
}

}  // namespace cvd::netbrowse
