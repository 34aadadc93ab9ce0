// TrapInfo: one trap as the trap console handles it. The views fill the source, the numbers,
// the bindings, the notes and the time from an event-feed record or an EventTrap row; the
// trap caches (trap_caches.h) fill the names, the severity and the filtered flag.
#pragma once

#include <cstdint>
#include <string>

namespace cvd::traps {

struct TrapInfo {
  std::string SourceIP{};          // Source column of EventTrap
  std::string SourceName{};        // the system's name, else the address itself
  std::string EnterpriseOid{};     // dotted decimal
  std::string EnterpriseName{};    // set by resolution
  std::string SpecificTrapName{};  // set by resolution
  std::string TrapDescription{};   // set by resolution (the MIB's description)
  std::string VarBinds{};          // variable-binding text
  std::string TrapNotes{};         // the user's notes
  std::int32_t SpecificTrapID = 0;
  std::int32_t Generic = 0;       // generic trap number 0-6
  std::int32_t TrapSeverity = 0;  // severity code 0-5, set by resolution
  std::int32_t TrapTime = 0;      // EventTime: UTC seconds since 1970
  std::int32_t SequenceNumber = 0;
  bool TrapIsFiltered = false;  // set by resolution

  bool operator==(const TrapInfo&) const = default;
};

}  // namespace cvd::traps
