/*
 * Decides from the clock value it is given which jobs are due and runs them one after another on
 * the caller's thread. agents_ links them: maintenance gets the list to refresh before the ping
 * gets it in the same pass. start must come before the first runDue, because the ping interval is
 * 0, and the ping so off, until start reads it.
 */
#include "receiver/maintenance/maintenance_schedule.h"

#include "receiver/maintenance/agent_ping.h"
#include "receiver/maintenance/db_size_check.h"

namespace cvd::receiver {

MaintenanceSchedule::MaintenanceSchedule(const QwrxConfig& config, const ReceiverLog& log)
    : config_(config), maintenance_(config, log) {
  // Holds `this`, so the schedule must not be moved or copied once it is built.
  jobs_.maintain = [this](std::int64_t now, AgentList& agents) {
    return maintenance_.maintain(now, agents);
  };
  jobs_.checkDbSize = [&config, &log] { return CheckDbSize(config, log); };
  jobs_.pingAgents = [&config, &log](AgentList& agents) { return PingAgents(config, log, agents); };
}

MaintenanceSchedule::MaintenanceSchedule(const QwrxConfig& config, const ReceiverLog& log,
                                         Jobs jobs)
    : config_(config), maintenance_(config, log), jobs_(std::move(jobs)) {}

void MaintenanceSchedule::start(std::int64_t now) {
  // For `now` 10000 this is 6399, so maintenance counts as due from 9999 on.
  lastMaintenance_ = now - kMaintenanceSeconds - 1;
  pingInterval_ = std::int64_t{config_.agentPingMinutes} * 60;
  lastPing_ = now - pingInterval_ - 1;
}

void MaintenanceSchedule::runDue(std::int64_t now) {
  if (now >= lastMaintenance_ + kMaintenanceSeconds) {
    if (jobs_.maintain) jobs_.maintain(now, agents_);
    if (!sizeWarningSent_ && jobs_.checkDbSize) {
      sizeWarningSent_ = jobs_.checkDbSize() == kStatusSuccess;
    }
    // Set whatever the jobs returned: a failed pass is not repeated before the next hour.
    lastMaintenance_ = now;
  }
  if (pingInterval_ != 0 && now >= lastPing_ + pingInterval_) {
    if (jobs_.pingAgents) jobs_.pingAgents(agents_);
    lastPing_ = now;
  }
}

std::unique_ptr<SupervisionJobs> MakeMaintenanceSchedule(const QwrxConfig& config,
                                                         const ReceiverLog& log) {
  return std::make_unique<MaintenanceSchedule>(config, log);
}

}  // namespace cvd::receiver
