// The performance poll that follows each availability poll: one SNMP GET per radio marked
// for it, Ryndel radios first, then Ostrel radios, each stored as a PerfStats row (−127 where
// nothing was measured) with the radio's latest RSSI kept in Equipment.
#pragma once

#include <string>

#include "radio/netmon/radio_poller.h"

namespace cvd::radio {

class PerfStatsCollector : public RadioPoller {
 public:
  PerfStatsCollector(CZarnDatabase& database, MessageLogger& log, const MonitorClock& clock,
                     int intervalMinutes);

  // Both families; the result is the Ostrel family's.
  int RunPerfCycle();
  // kCategoryRyndel or kCategoryOstrel: 0, or the code of the failed database step.
  int CollectFamily(int category);
};

}  // namespace cvd::radio
