// ZarnNetMon: settings, log and database at start, then the poll cycles for ever.
#pragma once

#include "radio/common/message_logger.h"
#include "radio/netmon/availability_poller.h"
#include "radio/netmon/monitor_clock.h"
#include "radio/netmon/perf_stats_collector.h"

namespace cvd::radio {

// Exit code of a start that failed with an exception.
inline constexpr int kNetMonStartFailure = 3;

// Sleeps to the next multiple of the interval, then runs the availability and the
// performance poll; for ever (only an exception from the clock ends it).
[[noreturn]] void RunMonitorLoop(MonitorClock& clock, AvailabilityPoller& poller,
                                 PerfStatsCollector& collector, MessageLogger& log,
                                 int intervalMinutes);

// The program: argv[0] names the folder of zarnserver.properties and ZarnNetMonLog.txt.
// Returns only when the start fails: the connect code (4, 10, 11, 12), or 3 after an
// exception, whose text goes to `errors`.
int RunNetMon(int argc, char** argv, MonitorClock& clock, std::FILE* errors = stderr);

}  // namespace cvd::radio
