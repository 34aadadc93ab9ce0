// The suite's agent traps (enterprise 1.3.6.1.4.1.32473.1, generic 6): bindings read by
// position and syntax into a computer's system information (specific 1) or one event-log
// record (specific 2).
#pragma once

#include <cstdint>
#include <optional>

#include "receiver/core/trap_records.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

inline constexpr char kAgentEnterprise[] = "1.3.6.1.4.1.32473.1";

// The records, or nothing when a binding is missing or of another syntax. `now` becomes
// logTicks and, as local text, logTime.
std::optional<SysInfoRecord> ExtractSysInfo(const snmp::SnmpPdu& pdu, std::int64_t now);
std::optional<WinEventRecord> ExtractWinEvent(const snmp::SnmpPdu& pdu, std::int64_t now);

}  // namespace cvd::receiver
