// What a computer is called, where it is and what it reports about itself.
#pragma once

#include <string>

#include "platform/netbrowse/network_browser.h"

namespace cvd::inventory {

// Longest computer name or comment the library writes back to a caller.
inline constexpr std::size_t kMaxReportedText = 254;

// cvdGetSystemIPAddress: a dotted address is kept in `address` and its host name goes to
// `nameOrAddress`; any other text is resolved and its first address goes to `address`. The
// name is then upper-cased. False, with both unchanged, when the look-up fails.
bool LookupComputer(const netbrowse::NetworkBrowser& browser, std::string& nameOrAddress,
                    std::string& address);

// The fields of a SystemDetails record.
struct ComputerDetails {
  std::string name;        // asked for; replaced by the computer's own name when it tells it
  std::string systemName;  // the resolved name, upper case
  int platform = 0;
  int major = 0;
  int minor = 0;
  int type = 0;
  std::string description;
  std::string address;
};

// cvdNetServerGetInfo: asks the computer for its own name (which then replaces `name` and
// `systemName`) and its server information, decodes its operating-system code and resolves
// its address. False when it gave no server information (nothing else changed) or the address
// could not be found.
bool QueryComputer(const netbrowse::NetworkBrowser& browser, ComputerDetails& details);

// The computer part of a name as the library writes it: at most kMaxReportedText bytes.
std::string ReportedText(std::string_view text);

}  // namespace cvd::inventory
