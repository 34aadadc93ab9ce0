// The one rate-limited report of what the receiver gave up, on a clock the test moves: what is
// counted is written when it happens (at once, or when the interval ends even if nothing more
// comes), in at most one line an interval, and the lines add up to everything counted.
#include <gmock/gmock.h>

#include "receiver/core/drop_report.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/receiver_fixture.h"

namespace cvd::receiver::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class DropReportTest : public ::testing::Test {
 protected:
  void SetUp() override { log_.setFile(dir_ / "trapsinklog.txt"); }
  std::string Log() const { return ReadText(dir_ / "trapsinklog.txt"); }
  std::uint64_t Logged(int* lines = nullptr) const { return LoggedSum(Log(), "::Dropped ", lines); }
  DropReport::Clock Clock() {
    return [this] { return now_; };
  }

  cvd::testing::TempDir dir_;
  ReceiverLog log_;
  DropReport::TimePoint now_ = DropReport::TimePoint{} + 1000s;
};

TEST_F(DropReportTest, WhatIsCountedIsWrittenWhenTheIntervalEndsEvenWithoutAnotherDrop) {
  DropReport report(log_, kTagRxTraps, 120, "Dropped %llu traps.\n", 10s, Clock());
  EXPECT_TRUE(report.add());  // the first drop is written at once
  for (int i = 1; i < 1000; ++i) EXPECT_FALSE(report.add());
  int lines = 0;
  EXPECT_EQ(Logged(&lines), 1u);

  now_ += 9s;
  EXPECT_EQ(report.tick(), DropReport::TimePoint{} + 1010s);  // due when the interval ends
  EXPECT_EQ(Logged(), 1u);
  now_ += 1s;
  EXPECT_EQ(report.tick(), DropReport::TimePoint::max());  // written; nothing left
  EXPECT_EQ(Logged(&lines), 1000u);
  EXPECT_EQ(lines, 2);
  EXPECT_THAT(Log(), HasSubstr("[RXWINTRAPS] Line 120::Dropped 999 traps.\n"));

  // Quiet for longer than the interval: the next drop is written at once again.
  now_ += 30s;
  EXPECT_TRUE(report.add(5));
  EXPECT_EQ(Logged(&lines), 1005u);
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(report.total(), 1005u);
}

TEST_F(DropReportTest, AStormWritesOneLineAnIntervalAndFlushWritesTheRest) {
  DropReport report(log_, kTagRxTraps, 120, "Dropped %llu traps.\n", 10s, Clock());
  // A minute of drops, one a millisecond, ticked as the ticker would.
  for (int ms = 0; ms < 60000; ++ms) {
    report.add();
    if (ms % 250 == 0) report.tick();
    now_ += 1ms;
  }
  int lines = 0;
  EXPECT_LE(Logged(&lines), 60000u);
  EXPECT_LE(lines, 7);
  report.flush();
  EXPECT_EQ(Logged(&lines), 60000u);
  EXPECT_LE(lines, 8);
}

TEST_F(DropReportTest, ASourceIsCountedByWhatItGrewBy) {
  std::optional<std::uint64_t> kernel = 5;  // drops since the socket was made
  DropReport report(log_, kTagRxTraps, 121, "Dropped %llu traps in the kernel.\n", 10s, Clock());
  report.setSource([&] { return kernel; });
  report.tick();
  EXPECT_EQ(Logged(), 5u);
  kernel = 8;
  now_ += 1s;
  report.tick();
  EXPECT_EQ(Logged(), 5u);  // within the interval: told at its end
  kernel = std::nullopt;     // cannot be read now: nothing is lost by it
  now_ += 10s;
  report.tick();
  EXPECT_EQ(Logged(), 8u);
  kernel = 20;
  report.flush();
  EXPECT_EQ(Logged(), 20u);
  EXPECT_EQ(report.total(), 20u);
}

TEST_F(DropReportTest, TheTickerWritesWhatIsUntoldOnTime) {
  DropReportTicker ticker;
  DropReport report(log_, kTagRxTraps, 120, "Dropped %llu traps.\n", 1s);
  report.add();
  report.add(2);
  EXPECT_EQ(Logged(), 1u);
  EXPECT_TRUE(WaitFor([this] { return Logged() == 3u; })) << Log();
}

TEST_F(DropReportTest, AReportThatEndsWritesWhatIsUntold) {
  {
    DropReport report(log_, kTagRxTraps, 120, "Dropped %llu traps.\n", 10s, Clock());
    report.add(3);
    report.add(4);
  }
  int lines = 0;
  EXPECT_EQ(Logged(&lines), 7u);
  EXPECT_EQ(lines, 2);
}

}  // namespace
}  // namespace cvd::receiver::testing
