// What a syslog message becomes: its priority read from the "<PRI>" part, the facility and
// severity mapped onto an event-log record (source "SYSLOG daemon", log and event types), and
// the agent trap of the suite's own layout that carries the record to the viewers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "receiver/core/trap_records.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

inline constexpr char kTagSysLogEvt[] = "[SYSLOGEVT]";

// The priority of a message without a readable "<PRI>" part: facility user, severity info.
inline constexpr std::uint16_t kDefaultSyslogPriority = 14;

struct SyslogPriority {
  std::uint16_t priority = kDefaultSyslogPriority;
  std::string_view message;  // the text after the ">", or the whole text
};

// The first "<" and the first ">" after it, with 1 to 31 characters between them, give the
// priority (their decimal number, kept to 16 bits) and the message after the ">". Anything
// else gives priority 14 and the whole text as message.
SyslogPriority ParseSyslogPriority(std::string_view text);

struct SyslogFacility {
  const char* source;
  std::int32_t logType;  // 1 System, 2 Security, 3 Application
};

// The event source and log type of a facility code (the priority with its three lowest bits
// cleared).
SyslogFacility FacilityOf(std::uint32_t facilityCode);

// The event-log record of one message (its apostrophes already blanked) received at `now`
// from the computer `computer`.
WinEventRecord MakeSyslogEvent(std::string_view text, const std::string& computer,
                               std::int64_t now);

// Appends the twelve event-log bindings (OIDs 1.3.6.1.4.1.32473.1.10.1.1 to .12) of the
// agent's event trap to a message.
void MakeHcyTrap(snmp::SnmpPdu& message, const WinEventRecord& record);

// The SNMPv1 agent trap (community "public", specific trap 2) that stands for the record, as
// if the sender's agent had sent it.
snmp::SnmpPdu MakeSyslogTrap(const WinEventRecord& record, const snmp::SnmpIpAddress& sender);

}  // namespace cvd::receiver
