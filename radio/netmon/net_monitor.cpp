/*
 * Starts the monitor and keeps it polling. RunNetMon hands Monitor to the common program runner,
 * which supplies the properties and the log; Monitor connects the database, builds the two pollers
 * on that one connection and enters RunMonitorLoop, which does not return.
 */
#include "radio/netmon/net_monitor.h"

#include "radio/common/c_numbers.h"
#include "radio/common/properties_file.h"
#include "radio/common/radio_program.h"
#include "radio/database/connect_rule.h"
#include "radio/database/zarn_database.h"
#include "radio/netmon/poll_timing.h"

namespace cvd::radio {

void RunMonitorLoop(MonitorClock& clock, AvailabilityPoller& poller, PerfStatsCollector& collector,
                    MessageLogger& log, int intervalMinutes) {
  for (;;) {
    // Worked out afresh after each cycle, so a missed poll is not made up: with 10 minutes, a
    // cycle that runs from 12:00 to 12:12 is followed by a sleep of 8 minutes, to 12:20.
    const unsigned seconds =
        SecondsToNextPoll(static_cast<std::uint64_t>(clock.Now()), intervalMinutes);
    log.Log(kLogProgress, "Sleeping for %d seconds ...", static_cast<int>(seconds));
    clock.Sleep(seconds);
    log.Log(kLogProgress, "Starting network availability poll cycle ...");
    // Neither poll's result is looked at: a failed availability poll does not hold back the
    // performance poll, and a later cycle tries both again.
    poller.RunAvailabilityPoll();
    log.Log(kLogProgress, "Starting performance stats collection cycle ...");
    collector.RunPerfCycle();
  }
}

namespace {

// Every standard exception ends the monitor with its text: the unreadable properties file,
// and "Malloc Failed" when the poller cannot get its table.
constexpr RadioProgram kNetMonProgram = {.name = "ZarnNetMon",
                                         .settingsPrefix = "NetMon",
                                         .log = RadioProgram::Log::kRolling,
                                         .textExceptions = RadioProgram::TextExceptions::kStandard,
                                         .failureCode = kNetMonStartFailure};

int Monitor(const PropertiesFile& properties, MessageLogger& log, MonitorClock& clock) {
  // Declared before the pollers, which keep references to it and must not outlive it.
  CZarnDatabase database(log);
  const RadioDataSource source = RadioDataSourceFrom(properties);
  std::string error;
  if (int code = database.Connect(source.dsn, source.user, source.password, error);
      code != kDbSuccess)
    return code;

  const int timeoutMs = AtoiText(properties.Get("NetMonSnmpTimeout", 3000));
  const int retries = AtoiText(properties.Get("NetMonSnmpRetries", 3));
  // The corrected interval goes to the pollers and the loop alike, so the interval stored in the
  // records matches the actual spacing of the polls.
  const int interval = EffectivePollInterval(AtoiText(properties.Get("NetMonPollInterval", 10)));

  AvailabilityPoller poller(database, log, clock, interval);
  poller.SetTimeout(timeoutMs);
  poller.SetRetries(retries);
  PerfStatsCollector collector(database, log, clock, interval);
  collector.SetTimeout(timeoutMs);
  collector.SetRetries(retries);
  RunMonitorLoop(clock, poller, collector, log, interval);
}

}  // namespace

int RunNetMon(int argc, char** argv, MonitorClock& clock, std::FILE* errors) {
  return RunRadioProgram(kNetMonProgram, argc > 0 ? argv[0] : nullptr, errors,
                         [&](const PropertiesFile& properties, MessageLogger& log) {
                           return Monitor(properties, log, clock);
                         });
}

}  // namespace cvd::radio
