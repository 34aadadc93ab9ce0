#include "libs/eventfeed/name_resolver.h"

#include <memory>

#include "platform/netbrowse/names.h"
#include "platform/netbrowse/network_browser.h"

namespace cvd::eventfeed {

namespace {

// The name of a dotted IPv4 address through the name service this machine is set up for (a
// network map or the system resolver); nothing for a text that is not an address.
long LookUp(std::string& result) {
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

NameResolver::~NameResolver() {
  if (thread_) thread_->wait();
}

int NameResolver::poll(std::string& text) {
  if (thread_) {
    if (thread_->exitCode() == win32::kStillActive) return kLookupRunning;
    thread_.reset();
    text = result_;
    return kLookupCollected;
  }
  if (text.empty()) return kLookupCollected;
  result_ = text;
  thread_ = thread::StartThread([this] { return LookUp(result_); });
  return thread_ ? kLookupStarted : kLookupNotStarted;
}

}  // namespace cvd::eventfeed
