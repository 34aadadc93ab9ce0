// What the actions say about the trap or event that set them off: the network message, the
// mail's subject and report, and the arguments of a custom program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "receiver/core/trap_records.h"

namespace cvd::receiver {

// The longest report a mail carries, and the longest subject.
inline constexpr std::size_t kMailBodyLimit = 1024;
inline constexpr std::size_t kMailFieldLimit = 255;

struct AlertTexts {
  std::string agent;                          // the trap's agent address, or the event's computer
  std::string netSendText;                    // the "net send" message
  std::string mailBody;                       // the report, at most kMailBodyLimit characters
  std::vector<std::string> programArguments;  // what follows the custom program's path
};

// `bindings` is the trap's binding text; `now` gives the report's local date and time.
AlertTexts TrapAlertTexts(const TrapRecord& trap, const std::string& bindings, std::int64_t now);
AlertTexts EventAlertTexts(const WinEventRecord& event, std::int64_t now);

// "Alert from <agent>. <subject>", one header line: line breaks become blanks.
std::string MailSubject(const std::string& agent, const std::string& subject);

}  // namespace cvd::receiver
