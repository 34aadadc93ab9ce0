// Closing the main window: the closing box stands until its timer fires, then the
// connections close and the window ends; a step that fails does not stop the others.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "suite/console/closing_logic.h"
#include "ui/doubles/manual_timers.h"

namespace cvd::suite {
namespace {

const std::vector<std::string> kSteps = {"unload others",    "show box",      "unload box",
                                         "close connection", "close library", "end"};

// Steps that record themselves; the one named `failing` throws after recording.
ClosingSteps Recording(std::vector<std::string>& done, const std::string& failing) {
  auto step = [&done, failing](std::string name) {
    return [&done, failing, name] {
      done.push_back(name);
      if (name == failing) throw std::runtime_error(name + " failed");
    };
  };
  return {step(kSteps[0]), step(kSteps[1]), step(kSteps[2]),
          step(kSteps[3]), step(kSteps[4]), step(kSteps[5])};
}

TEST(ClosingTest, TheBoxStandsUntilTheTimerThenEverythingClosesInOrder) {
  ui::testing::ManualTimers timers;
  std::vector<std::string> done;
  ClosingLogic closing(timers, Recording(done, ""));
  EXPECT_FALSE(closing.closing());
  EXPECT_FALSE(timers.isRunning("tmrClosing"));

  // The first request keeps the window; the box is up and the 2.4 s run.
  EXPECT_FALSE(closing.requestClose());
  EXPECT_TRUE(closing.closing());
  EXPECT_EQ(done, (std::vector<std::string>{"unload others", "show box"}));
  EXPECT_TRUE(timers.isRunning("tmrClosing"));
  EXPECT_EQ(timers.find("tmrClosing")->interval(), std::chrono::milliseconds(2400));
  // Asking again while the box stands neither repeats a step nor ends early.
  EXPECT_FALSE(closing.requestClose());
  EXPECT_EQ(done.size(), 2u);

  timers.fire("tmrClosing");
  EXPECT_EQ(done, kSteps);
  EXPECT_FALSE(timers.isRunning("tmrClosing"));
  // The end's own close request is granted.
  EXPECT_TRUE(closing.requestClose());
  EXPECT_EQ(done, kSteps);
}

TEST(ClosingTest, AStepThatFailsIsSkippedAndClosingGoesOn) {
  for (const std::string& failing : kSteps) {
    SCOPED_TRACE(failing);
    ui::testing::ManualTimers timers;
    std::vector<std::string> done;
    ClosingLogic closing(timers, Recording(done, failing));
    EXPECT_FALSE(closing.requestClose());
    timers.fire("tmrClosing");
    EXPECT_EQ(done, kSteps);
    EXPECT_TRUE(closing.requestClose());
  }
}

}  // namespace
}  // namespace cvd::suite
