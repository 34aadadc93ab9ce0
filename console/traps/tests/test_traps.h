// A trap as a view hands it to the caches: source, enterprise, numbers and bindings, with the
// time, sequence number and notes that resolution must leave alone.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "console/traps/trap_info.h"

namespace cvd::traps {

// Shows a trap field by field in test failures.
inline void PrintTo(const TrapInfo& t, std::ostream* out) {
  *out << "{SourceIP=" << t.SourceIP << " SourceName=" << t.SourceName
       << " EnterpriseOid=" << t.EnterpriseOid << " EnterpriseName=" << t.EnterpriseName
       << " SpecificTrapName=" << t.SpecificTrapName << " TrapDescription=" << t.TrapDescription
       << " VarBinds=" << t.VarBinds << " TrapNotes=" << t.TrapNotes
       << " SpecificTrapID=" << t.SpecificTrapID << " Generic=" << t.Generic
       << " TrapSeverity=" << t.TrapSeverity << " TrapTime=" << t.TrapTime
       << " SequenceNumber=" << t.SequenceNumber << " TrapIsFiltered=" << t.TrapIsFiltered << "}";
}

}  // namespace cvd::traps

namespace cvd::traps::testing {

inline constexpr const char* kCisco = "1.3.6.1.4.1.9";

inline TrapInfo Trap(std::string ip, std::string name, std::string oid, std::int32_t generic,
                     std::int32_t specific, std::string bindings = "") {
  TrapInfo trap;
  trap.SourceIP = std::move(ip);
  trap.SourceName = std::move(name);
  trap.EnterpriseOid = std::move(oid);
  trap.Generic = generic;
  trap.SpecificTrapID = specific;
  trap.VarBinds = std::move(bindings);
  trap.TrapTime = 1700000000;
  trap.SequenceNumber = 42;
  trap.TrapNotes = "seen before";
  return trap;
}

}  // namespace cvd::traps::testing
