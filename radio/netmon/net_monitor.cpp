#include "radio/netmon/net_monitor.h"

#include <exception>

#include "radio/common/c_numbers.h"
#include "radio/common/program_folder.h"
#include "radio/common/properties_file.h"
#include "radio/database/connect_rule.h"
#include "radio/database/zarn_database.h"
#include "radio/netmon/poll_timing.h"

namespace cvd::radio {

void RunMonitorLoop(MonitorClock& clock, AvailabilityPoller& poller, PerfStatsCollector& collector,
                    MessageLogger& log, int intervalMinutes) {
  for (;;) {
    const unsigned seconds =
        SecondsToNextPoll(static_cast<std::uint64_t>(clock.Now()), intervalMinutes);
    log.Log(kLogProgress, "Sleeping for %d seconds ...", static_cast<int>(seconds));
    clock.Sleep(seconds);
    log.Log(kLogProgress, "Starting network availability poll cycle ...");
    poller.RunAvailabilityPoll();
    log.Log(kLogProgress, "Starting performance stats collection cycle ...");
    collector.RunPerfCycle();
  }
}

namespace {

int Monitor(const char* programPath, MonitorClock& clock) {
  const std::string folder = ProgramFolder(programPath ? programPath : "");
  PropertiesFile properties;
  properties.Load(folder + kPropertiesFileName);

  MessageLogger log;
  log.SetFile(folder + "ZarnNetMonLog.txt");
  log.SetMaxLines(AtoiText(properties.Get("NetMonLogSize", 500)));
  log.SetLevel(AtoiText(properties.Get("NetMonLogLevel", 2)));

  CZarnDatabase database(log);
  const RadioDataSource source = RadioDataSourceFrom(properties);
  std::string error;
  if (int code = database.Connect(source.dsn, source.user, source.password, error);
      code != kDbSuccess)
    return code;

  const int timeoutMs = AtoiText(properties.Get("NetMonSnmpTimeout", 3000));
  const int retries = AtoiText(properties.Get("NetMonSnmpRetries", 3));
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
  try {
    return Monitor(argc > 0 ? argv[0] : nullptr, clock);
  } catch (const std::exception& failure) {
    std::fprintf(errors, "ERROR: %s\n", failure.what());
  } catch (...) {
    std::fprintf(errors, "ERROR: Unknown exception. Terminating...\n");
  }
  return kNetMonStartFailure;
}

}  // namespace cvd::radio
