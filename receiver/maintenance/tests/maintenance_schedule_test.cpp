// When the supervising thread runs its jobs, on a clock of the test's choosing: maintenance
// hourly from the first pass, the size check after it until one warning went out, the ping
// at its interval and never when the interval is 0.
#include <gmock/gmock.h>

#include "receiver/core/receiver_log.h"
#include "receiver/maintenance/maintenance_schedule.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::int64_t kStart = 1700000000;

class MaintenanceScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConfig(config_); }

  MaintenanceSchedule Schedule() {
    MaintenanceSchedule::Jobs jobs;
    jobs.maintain = [this](std::int64_t now, AgentList& agents) {
      maintained_.push_back(now);
      agents.push_back({"HOST" + std::to_string(agents.size()), "", true});
      return kStatusSuccess;
    };
    jobs.checkDbSize = [this] {
      sizeChecks_++;
      return sizeResults_.empty() ? kStatusUnavailable : sizeResults_[sizeChecks_ - 1];
    };
    jobs.pingAgents = [this](AgentList& agents) {
      pinged_.push_back(agents.size());
      return kStatusSuccess;
    };
    return MaintenanceSchedule(config_, log_, std::move(jobs));
  }
  // Runs the supervision's five-second passes from `from` up to `to`.
  void Passes(MaintenanceSchedule& schedule, std::int64_t from, std::int64_t to) {
    for (std::int64_t now = from; now <= to; now += 5) schedule.runDue(now);
  }

  QwrxConfig config_;
  ReceiverLog log_;
  std::vector<std::int64_t> maintained_;
  std::vector<int> sizeResults_;
  int sizeChecks_ = 0;
  std::vector<std::size_t> pinged_;
};

TEST_F(MaintenanceScheduleTest, MaintainsHourlyFromTheFirstPass) {
  MaintenanceSchedule schedule = Schedule();
  schedule.start(kStart);
  Passes(schedule, kStart + 5, kStart + 3 * 3600 + 20);
  EXPECT_THAT(maintained_, ElementsAre(kStart + 5, kStart + 3605, kStart + 7205, kStart + 10805));
  EXPECT_EQ(sizeChecks_, 4);
  EXPECT_TRUE(pinged_.empty());  // agentPingMinutes 0: never
  EXPECT_EQ(schedule.agents().size(), 4u);
}

TEST_F(MaintenanceScheduleTest, SizeWarningIsSentOncePerRun) {
  sizeResults_ = {kStatusNoDataSource, kStatusSuccess, kStatusSuccess};
  MaintenanceSchedule schedule = Schedule();
  schedule.start(kStart);
  Passes(schedule, kStart + 5, kStart + 4 * 3600 + 5);
  EXPECT_EQ(maintained_.size(), 5u);
  EXPECT_EQ(sizeChecks_, 2);  // the second check sent the warning
}

TEST_F(MaintenanceScheduleTest, PingsAtItsIntervalAfterTheMaintenance) {
  config_.agentPingMinutes = 2;
  MaintenanceSchedule schedule = Schedule();
  schedule.start(kStart);
  Passes(schedule, kStart + 5, kStart + 250);
  // The first pass maintains first, so the first ping sees the agent list it read.
  EXPECT_THAT(pinged_, ElementsAre(1u, 1u, 1u));
  EXPECT_EQ(maintained_.size(), 1u);
}

}  // namespace
}  // namespace cvd::receiver::testing
