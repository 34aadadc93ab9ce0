// The live probe: this computer's own facts (local_browser.h), and any other address counts
// as a computer when it answers ICMP echo. A probed computer is known by the name the system
// resolver gives it (or by its address when it has none) and reports nothing else: platform
// 500, version 0.0, no type bits, no comment, no shares and no domain.
#pragma once

#include <chrono>

#include "platform/netbrowse/local_browser.h"

namespace cvd::netbrowse {

struct ProbeSettings {
  std::chrono::milliseconds timeout{1000};  // per echo request
  int attempts = 2;
};

class ProbeBrowser : public LocalBrowser {
 public:
  explicit ProbeBrowser(LocalSources sources = {}, ProbeSettings settings = {});

  long serverInfo(std::string_view computer, ServerInfo& out) const override;
  long workstationInfo(std::string_view computer, WorkstationInfo& out) const override;
  long shares(std::string_view computer, std::vector<ShareInfo>& out) const override;
  long versionText(std::string_view computer, std::string& out) const override;

 private:
  // kSuccess when the computer (a name or a dotted address) answers echo, with its name.
  long probe(std::string_view computer, std::string& name) const;
  // A probed computer answers echo and nothing else: kErrorNotSupported, or why it is unknown.
  long unanswerable(std::string_view computer) const;

  ProbeSettings settings_;
};

}  // namespace cvd::netbrowse
