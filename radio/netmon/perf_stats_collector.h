// The performance poll that follows each availability poll: one SNMP GET per radio marked
// for it, Ryndel radios first, then Ostrel radios, each stored as a PerfStats row (−127 where
// nothing was measured) with the radio's latest RSSI kept in Equipment.
#pragma once

#include <string>

#include "message_logger.h"
#include "monitor_clock.h"
#include "zarn_database.h"

namespace cvd::radio {

class PerfStatsCollector {
 public:
  PerfStatsCollector(CZarnDatabase& database, MessageLogger& log, const MonitorClock& clock,
                     int intervalMinutes);

  void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
  void SetRetries(int attempts) { retries_ = attempts; }

  // Both families; the result is the Ostrel family's.
  int RunPerfCycle();
  // kCategoryRyndel or kCategoryOstrel: 0, or the code of the failed database step.
  int CollectFamily(int category);

 private:
  CZarnDatabase& database_;
  MessageLogger& log_;
  const MonitorClock& clock_;
  const int intervalMinutes_;
  int timeoutMs_ = 3000;
  int retries_ = 3;
  const std::string readCommunity_ = "public";
};

}  // namespace cvd::radio
