#include "libs/eventfeed/name_resolver.h"

#include <memory>

#include "platform/netbrowse/names.h"
#include "platform/netbrowse/network_browser.h"

namespace cvd::eventfeed {

namespace {

// The name of a dotted IPv4 address through the name service this machine is set up for (a
// network map or the system resolver); nothing for a text that is not an address.
std::uint32_t LookUp(std::string& result) {
  auto address = netbrowse::ParseDotted(result);
  if (!address) return 0;
  std::unique_ptr<netbrowse::NetworkBrowser> browser;
  std::string problem;
  if (netbrowse::OpenNetworkBrowser(browser, problem) != netbrowse::kSuccess) return 0;
  std::string name;
  if (browser->nameOf(*address, name) == netbrowse::kSuccess && !name.empty()) result = name;
  return 0;
}

}  // namespace

int NameResolver::poll(std::string& text) {
  if (thread_.started()) {
    if (thread_.exitCode() == kThreadStillActive) return kLookupRunning;
    thread_.join();
    text = result_;
    return kLookupCollected;
  }
  if (text.empty()) return kLookupCollected;
  result_ = text;
  return thread_.start([this] { return LookUp(result_); }) ? kLookupStarted : kLookupNotStarted;
}

}  // namespace cvd::eventfeed
