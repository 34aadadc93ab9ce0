// What the monitor's two polls share: the database, the log, the clock, the poll interval and
// the SNMP settings every request of a cycle uses.
#pragma once

#include <string>

#include "radio/common/message_logger.h"
#include "radio/database/zarn_database.h"
#include "radio/netmon/monitor_clock.h"

namespace cvd::radio {

class RadioPoller {
 public:
  void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
  void SetRetries(int attempts) { retries_ = attempts; }

 protected:
  RadioPoller(CZarnDatabase& database, MessageLogger& log, const MonitorClock& clock,
              int intervalMinutes)
      : database_(database), log_(log), clock_(clock), intervalMinutes_(intervalMinutes) {}

  // A radio's ReadCommunity, or "public" when it has none.
  const std::string& CommunityFor(const std::string& configured) const {
    return configured.empty() ? readCommunity_ : configured;
  }

  CZarnDatabase& database_;
  MessageLogger& log_;
  const MonitorClock& clock_;
  const int intervalMinutes_;
  int timeoutMs_ = 3000;
  int retries_ = 3;

 private:
  const std::string readCommunity_ = "public";
};

}  // namespace cvd::radio
