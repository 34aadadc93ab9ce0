/*
 * Turns the text of one syslog message into an event-log record, and such a record into an SNMPv1
 * trap. The priority number is split in two: its low three bits are the severity, which sets event
 * type and category, and the rest is the facility code, which sets source, log type and event id.
 * MakeSyslogEvent does this through ParseSyslogPriority and FacilityOf; MakeSyslogTrap then fills
 * the trap header and lets MakeHcyTrap append the bindings. Nothing is kept between calls.
 */
#include "receiver/syslog/syslog_event.h"

#include <array>

#include "receiver/core/agent_traps.h"
#include "receiver/core/varbind_text.h"

namespace cvd::receiver {

namespace {

constexpr std::size_t kMaxPriorityText = 31;
constexpr char kEventBindingPrefix[] = "1.3.6.1.4.1.32473.1.10.1.";
constexpr std::int32_t kSpecificWinEvent = 2;

constexpr std::int32_t kLogSystem = 1;
constexpr std::int32_t kLogSecurity = 2;
constexpr std::int32_t kLogApplication = 3;

// Facilities 0 to 23, one per facility number (facility code / 8).
constexpr std::array<SyslogFacility, 24> kFacilities = {{
    {"SYSLOG kernel", kLogSystem},      {"SYSLOG user", kLogApplication},
    {"SYSLOG mail", kLogApplication},   {"SYSLOG daemon", kLogSystem},
    {"SYSLOG auth", kLogSecurity},      {"SYSLOG syslog", kLogSystem},
    {"SYSLOG lpr", kLogApplication},    {"SYSLOG news", kLogApplication},
    {"SYSLOG uucp", kLogApplication},   {"SYSLOG cron", kLogSystem},
    {"SYSLOG authpriv", kLogSecurity},  {"SYSLOG ftp", kLogApplication},
    {"SYSLOG system", kLogSystem},      {"SYSLOG system", kLogSystem},
    {"SYSLOG system", kLogSystem},      {"SYSLOG system", kLogSystem},
    {"SYSLOG local0", kLogApplication}, {"SYSLOG local1", kLogApplication},
    {"SYSLOG local2", kLogApplication}, {"SYSLOG local3", kLogApplication},
    {"SYSLOG local4", kLogApplication}, {"SYSLOG local5", kLogApplication},
    {"SYSLOG local6", kLogApplication}, {"SYSLOG local7", kLogApplication},
}};
// Taken for facility numbers of 24 and more: "<200>" has code 200, and 200 / 8 = 25 lies beyond
// the table.
constexpr SyslogFacility kOtherFacility = {"SYSLOG", kLogSystem};

// The decimal number at the start of text as atoi reads it (blanks, a sign, digits), kept to
// 16 bits, so that no text can overflow it.
std::uint16_t DecimalValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The product is computed as int, at most 65535 * 10 + 9, and the cast wraps it modulo 65536
    // at each digit, so "65549" ends as 13.
    value = static_cast<std::uint16_t>(value * 10 + (text[i] - '0'));
  }
  // "-1" gives 65535, and text without digits gives 0.
  return negative ? static_cast<std::uint16_t>(-value) : value;
}

// Severities 0-3 are errors, 4 warnings, 5-7 information.
std::int32_t EventTypeOf(std::uint32_t severity) {
  if (severity <= 3) return 1;
  if (severity == 4) return 2;
  return 3;
}

snmp::SnmpVarbind Binding(int number, std::int32_t value) {
  snmp::SnmpVarbind varbind;
  varbind.SetOid(kEventBindingPrefix + std::to_string(number));
  varbind.SetSyntax(snmp::kSyntaxInteger);
  // The cast keeps the bits of a negative value.
  varbind.SetValue32(static_cast<std::uint32_t>(value));
  return varbind;
}

snmp::SnmpVarbind Binding(int number, std::string_view text) {
  snmp::SnmpVarbind varbind;
  varbind.SetOid(kEventBindingPrefix + std::to_string(number));
  varbind.SetSyntax(snmp::kSyntaxOctetString);
  varbind.SetValue(text);
  return varbind;
}

}  // namespace

SyslogPriority ParseSyslogPriority(std::string_view text) {
  std::size_t open = text.find('<');
  if (open == std::string_view::npos) return {kDefaultSyslogPriority, text};
  std::size_t close = text.find('>', open + 1);
  if (close == std::string_view::npos) return {kDefaultSyslogPriority, text};
  // "host: <27>daemon error" has its brackets at 6 and 9, so length is 2, the priority 27 and the
  // message "daemon error"; the text before the "<" is lost. "<>" has length 0 and stays whole.
  // The returned message is a view into text, which must outlive it.
  std::size_t length = close - open - 1;
  if (length < 1 || length > kMaxPriorityText) return {kDefaultSyslogPriority, text};
  return {DecimalValue(text.substr(open + 1, length)), text.substr(close + 1)};
}

SyslogFacility FacilityOf(std::uint32_t facilityCode) {
  std::uint32_t number = facilityCode / 8;
  return number < kFacilities.size() ? kFacilities[number] : kOtherFacility;
}

WinEventRecord MakeSyslogEvent(std::string_view text, const std::string& computer,
                               std::int64_t now) {
  SyslogPriority parsed = ParseSyslogPriority(text);
  // For "<27>" the severity is 3 (27 & 7) and the facility code 24, which is facility 3, "SYSLOG
  // daemon"; the record gets event type 1, category 3 and event id 24.
  std::uint32_t severity = parsed.priority & 7u;
  std::uint32_t facilityCode = parsed.priority & ~7u;
  SyslogFacility facility = FacilityOf(facilityCode);

  WinEventRecord record;
  record.recordNumber = 0;
  record.logTicks = static_cast<std::int32_t>(now);
  record.logTime = LocalTimeText(now);
  record.computer = computer;
  record.logType = facility.logType;
  record.eventType = EventTypeOf(severity);
  record.source = facility.source;
  record.category = static_cast<std::int32_t>(severity);
  // A priority can reach 65535, so the mask keeps the id within ten bits: code 65528 becomes 1016.
  record.eventId = static_cast<std::int32_t>(facilityCode & 0x3FFu);
  record.user = "N/A";
  record.domain = "N/A";
  // A bare "<13>" leaves the description unset, which MakeHcyTrap sends as an empty string.
  if (!parsed.message.empty()) record.description = EscapeControlBytes(parsed.message);
  return record;
}

// The number given to Binding is the last part of the OID, so numbers and fields must stay paired
// as the agent layout has them; the bindings are appended in ascending order.
void MakeHcyTrap(snmp::SnmpPdu& message, const WinEventRecord& record) {
  message.AddVarbind(Binding(1, record.recordNumber));
  message.AddVarbind(Binding(2, record.logTicks));
  message.AddVarbind(Binding(3, record.logTime));
  message.AddVarbind(Binding(4, record.computer));
  message.AddVarbind(Binding(5, record.logType));
  message.AddVarbind(Binding(6, record.eventType));
  message.AddVarbind(Binding(7, record.source));
  message.AddVarbind(Binding(8, record.category));
  message.AddVarbind(Binding(9, record.eventId));
  message.AddVarbind(Binding(10, record.description.value_or("")));
  message.AddVarbind(Binding(11, record.user));
  message.AddVarbind(Binding(12, record.domain));
}

snmp::SnmpPdu MakeSyslogTrap(const WinEventRecord& record, const snmp::SnmpIpAddress& sender) {
  snmp::SnmpPdu message;
  message.version = snmp::kSnmpVersion1;
  message.community = "public";
  message.pduType = snmp::kPduTrapV1;
  message.enterprise = kAgentEnterprise;
  message.agentAddress = sender;
  message.errorStatus = 6;  // enterprise-specific
  message.errorIndex = kSpecificWinEvent;
  // The receive time again, the same value as in binding 2.
  message.requestId = record.logTicks;
  MakeHcyTrap(message, record);
  return message;
}

}  // namespace cvd::receiver
