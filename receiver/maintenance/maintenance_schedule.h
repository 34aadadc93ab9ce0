// The jobs of the receiver's supervising thread, run between its five-second sleeps: the
// hourly maintenance followed by the database size check (until one warning was sent in this
// run), and the agent ping at the configured interval. The first pass after start() runs both.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "receiver/core/receiver_log.h"
#include "receiver/core/run_hooks.h"
#include "receiver/core/trapsink.h"
#include "receiver/maintenance/agents.h"
#include "receiver/maintenance/event_maintenance.h"

namespace cvd::receiver {

inline constexpr std::int64_t kMaintenanceSeconds = 3600;

class MaintenanceSchedule : public SupervisionJobs {
 public:
  // What the schedule runs; the defaults are the receiver's jobs.
  struct Jobs {
    std::function<int(std::int64_t now, AgentList& agents)> maintain;
    std::function<int()> checkDbSize;
    std::function<int(AgentList& agents)> pingAgents;
  };

  MaintenanceSchedule(const QwrxConfig& config, const ReceiverLog& log);
  MaintenanceSchedule(const QwrxConfig& config, const ReceiverLog& log, Jobs jobs);

  // Makes maintenance and ping due at the first pass.
  void start(std::int64_t now) override;
  // Runs what is due at `now`.
  void runDue(std::int64_t now) override;

  const AgentList& agents() const { return agents_; }

 private:
  const QwrxConfig& config_;
  EventMaintenance maintenance_;
  Jobs jobs_;
  AgentList agents_;
  std::int64_t lastMaintenance_ = 0;
  std::int64_t lastPing_ = 0;
  std::int64_t pingInterval_ = 0;
  bool sizeWarningSent_ = false;
};

// The receiver's jobs, as its run makes them for each run (RunHooks::makeSupervisionJobs).
std::unique_ptr<SupervisionJobs> MakeMaintenanceSchedule(const QwrxConfig& config,
                                                         const ReceiverLog& log);

}  // namespace cvd::receiver
