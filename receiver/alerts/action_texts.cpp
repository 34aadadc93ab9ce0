/*
 * Formats a stored trap or event into the texts its actions need, filling fixed patterns with the
 * record's fields. The trap and event builders each take one record and the time, and return a
 * complete AlertTexts that holds its own copies. MailSubject() stands apart because it also needs
 * the subject text of the rule's mail action. Nothing here keeps state between calls.
 */
#include "receiver/alerts/action_texts.h"

#include "libs/mail/mail_text.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_records.h"
#include "receiver/core/varbind_text.h"

namespace cvd::receiver {

namespace {

// The arguments passed with each pattern must match its %s marks in number and order; the compiler
// may not notice a mismatch.
constexpr char kTrapNetSend[] =
    "Rxed Trap from Agent: %s, Enterprise: %s, Community: %s, Generic: %s, Trap Name/Id: %s.";
constexpr char kEventNetSend[] = "%s. Type: %s. Computer: %s. Source: %s. Descr: %s\n";
constexpr char kTrapReport[] =
    "Kestrion Report - %s, %s\n\nAgent: %s\nEnterprise: %s\nCommunity: %s\nGeneric: %s\n"
    "Trap Name/Id: %s\nVariables: %s\n";
constexpr char kEventReport[] =
    "Marlowen Report - %s, %s\n\nType: %s.\nComputer: %s\nSource: %s\nDescr: %s\n";
constexpr char kMailSubject[] = "Alert from %s. %s";

// The report's date and time: the date and the time of the receiver's one local date-and-time
// text ("2026-12-15 00:01:00", the form in which the consoles' lists show times).
struct ReportTime {
  std::string date, time;
};

ReportTime ReportTimeOf(std::int64_t now) {
  const std::string text = LocalTimeText(now);
  const std::size_t blank = text.find(' ');
  // Without a blank the whole text serves as the date and the time stays empty.
  if (blank == std::string::npos) return {text, ""};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

std::string Report(std::string body) {
  if (body.size() > kMailBodyLimit) body.resize(kMailBodyLimit);
  return body;
}

}  // namespace

AlertTexts TrapAlertTexts(const TrapRecord& trap, const std::string& bindings, std::int64_t now) {
  const std::string& enterprise =
      trap.enterpriseName.empty() ? trap.enterpriseOid : trap.enterpriseName;
  const char* generic = GenericTrapName(trap.genericTrap);
  // The name wins when there is one; otherwise the number stands in, so specific trap 7 without a
  // name gives "7". This is a copy, not a reference like the enterprise, because the number's text
  // is a temporary.
  const std::string trapId =
      trap.trapName.empty() ? std::to_string(trap.specificTrap) : trap.trapName;
  AlertTexts texts;
  texts.agent = trap.source;
  texts.netSendText = StringPrintf(kTrapNetSend, trap.source.c_str(), enterprise.c_str(),
                                   trap.community.c_str(), generic, trapId.c_str());
  const ReportTime at = ReportTimeOf(now);
  texts.mailBody = Report(StringPrintf(
      kTrapReport, at.date.c_str(), at.time.c_str(), trap.source.c_str(), enterprise.c_str(),
      trap.community.c_str(), generic, trapId.c_str(), bindings.c_str()));
  // Programs receive these by position: an empty community still takes the third place, so the
  // generic name stays fourth.
  texts.programArguments = {trap.source, enterprise, trap.community, generic, trapId};
  return texts;
}

AlertTexts EventAlertTexts(const WinEventRecord& event, std::int64_t now) {
  const char* type = EventTypeName(event.eventType);
  const std::string description = event.description.value_or("");
  AlertTexts texts;
  texts.agent = event.computer;
  texts.netSendText = StringPrintf(kEventNetSend, "ALERT", type, event.computer.c_str(),
                                   event.source.c_str(), description.c_str());
  const ReportTime at = ReportTimeOf(now);
  texts.mailBody =
      Report(StringPrintf(kEventReport, at.date.c_str(), at.time.c_str(), type,
                          event.computer.c_str(), event.source.c_str(), description.c_str()));
  // The order is what custom programs rely on. A missing description is passed as an empty last
  // argument.
  texts.programArguments = {type,
                            LogTypeName(event.logType),
                            event.computer,
                            event.source,
                            std::to_string(event.category),
                            std::to_string(event.eventId),
                            event.user,
                            description};
  return texts;
}

std::string MailSubject(const std::string& agent, const std::string& subject) {
  std::string text =
      mail::BlankLineBreaks(StringPrintf(kMailSubject, agent.c_str(), subject.c_str()));
  // The cut comes after joining, so a long agent name shortens the subject: the fixed words take
  // 13 characters, and an agent of 12 leaves 230 for a subject without line breaks.
  if (text.size() > kMailFieldLimit) text.resize(kMailFieldLimit);
  return text;
}

}  // namespace cvd::receiver
