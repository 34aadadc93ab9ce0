// The status bar's date and time: the texts for a local time, and when a tick of the clock
// timer has to change them.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "mib/oidscope/status_clock.h"
#include "mib/oidscope/tests/scope_fixture.h"
#include "ui/doubles/manual_clock.h"

namespace cvd::oidscope {
namespace {

using namespace std::chrono_literals;

std::tm Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(StatusClockTest, TextsOfALocalTime) {
  struct Case {
    std::tm local;
    ClockTexts texts;
  } cases[] = {
      {Local(2026, 1, 2, 3, 4, 5), {"01/02/2026", "03:04"}},
      {Local(2026, 12, 31, 23, 59, 59), {"12/31/2026", "23:59"}},
      {Local(2027, 1, 1, 0, 0, 0), {"01/01/2027", "00:00"}},
      {Local(2026, 7, 14, 12, 30, 0), {"07/14/2026", "12:30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.date + " " + c.texts.time);
    EXPECT_EQ(StatusClockTexts(c.local), c.texts);
  }
}

// The panels follow the clock at the minute and at midnight, and a tick inside the minute
// changes nothing (the window repaints only when a text changed).
TEST(StatusClockTest, ATickChangesTheTextsOnlyWhenTheMinuteOrDayTurns) {
  testing::UtcZone utc;
  // 2026-12-31 23:58:30 UTC
  ui::testing::ManualClock clock(std::chrono::system_clock::time_point(1798761510s));
  StatusClock status(clock);
  EXPECT_EQ(status.texts(), (ClockTexts{"12/31/2026", "23:58"}));
  struct Step {
    std::chrono::seconds advance;
    bool changed;
    ClockTexts texts;
  } steps[] = {
      {20s, false, {"12/31/2026", "23:58"}},  // 23:58:50
      {10s, true, {"12/31/2026", "23:59"}},   // 23:59:00
      {59s, false, {"12/31/2026", "23:59"}},  // 23:59:59
      {1s, true, {"01/01/2027", "00:00"}},    // midnight: the date turns too
      {3600s, true, {"01/01/2027", "01:00"}},
  };
  for (const Step& step : steps) {
    clock.advance(step.advance);
    SCOPED_TRACE(step.texts.date + " " + step.texts.time);
    EXPECT_EQ(status.tick(), step.changed);
    EXPECT_EQ(status.texts(), step.texts);
  }
  // A clock set back (the user changed the system time) is followed too.
  clock.advance(-48h);
  EXPECT_TRUE(status.tick());
  EXPECT_EQ(status.texts(), (ClockTexts{"12/30/2026", "01:00"}));
}

}  // namespace
}  // namespace cvd::oidscope
