/*
 * Answers queries about this computer from LocalBrowser, and queries about any other by sending it
 * ICMP echo. Each query first asks isThisComputer; for another computer, probe() resolves the
 * name, pings the first address and settles the name to report. serverInfo fills in a result from
 * that, while the other queries go through unanswerable(), which passes on probe's error and turns
 * its success into kErrorNotSupported.
 */
#include "platform/netbrowse/probe_browser.h"

#include "platform/icmp/icmp_echo.h"
#include "platform/netbrowse/names.h"

namespace cvd::netbrowse {

ProbeBrowser::ProbeBrowser(LocalSources sources, ProbeSettings settings)
    : LocalBrowser(std::move(sources)), settings_(settings) {}

long ProbeBrowser::probe(std::string_view computer, std::string& name) const {
  computer = ComputerPart(computer);
  std::vector<in_addr> addresses;
  if (addressesOf(computer, addresses) != kSuccess) return kErrorBadNetPath;

  icmp::EchoSocket socket;
  // Failing to open the socket is a problem on this side, so it gets an error distinct from that
  // of a silent computer.
  if (socket.open() != 0) return kErrorAccessDenied;
  icmp::PingOptions options;
  options.timeout = settings_.timeout;
  options.attempts = settings_.attempts;
  if (icmp::Ping(socket, addresses.front(), options).status != icmp::PingStatus::Answered)
    return kErrorBadNetPath;

  // A name is given back as asked, in upper case, with no reverse look-up: "alpha" becomes ALPHA.
  // Only a dotted address is looked up.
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
  // Clears whatever the caller's struct held before; on failure it is left untouched.
  out = ServerInfo{};
  out.name = name;
  out.platformId = kPlatformNt;
  return kSuccess;
}

long ProbeBrowser::unanswerable(std::string_view computer) const {
  std::string name;
  long result = probe(computer, name);
  return result == kSuccess ? kErrorNotSupported : result;
}

long ProbeBrowser::workstationInfo(std::string_view computer, WorkstationInfo& out) const {
  return isThisComputer(computer) ? LocalBrowser::workstationInfo(computer, out)
                                  : unanswerable(computer);
}

long ProbeBrowser::shares(std::string_view computer, std::vector<ShareInfo>& out) const {
  return isThisComputer(computer) ? LocalBrowser::shares(computer, out) : unanswerable(computer);
}

long ProbeBrowser::versionText(std::string_view computer, std::string& out) const {
  return isThisComputer(computer) ? LocalBrowser::versionText(computer, out)
                                  : unanswerable(computer);
}

}  // namespace cvd::netbrowse
