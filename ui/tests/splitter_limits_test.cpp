// The limits of a two-pane splitter: a move that keeps both panes at their limits is taken;
// one past a limit is refused whole, or stops where the pane reaches its limit.
#include <gtest/gtest.h>

#include "ui/widgets/splitter_limits.h"

namespace cvd::ui {
namespace {

TEST(SplitterLimitsTest, MovesPastALimitAreRefusedOrStopped) {
  using Sizes = std::pair<int, int>;
  const Sizes before{2415, 2775};
  const PaneLimits limits{870, 1500};
  struct Case {
    Sizes wanted;
    Sizes refused;  // what PastLimit::Refuse leaves
    Sizes stopped;  // what PastLimit::Stop leaves
  } cases[] = {
      {{3000, 2190}, {3000, 2190}, {3000, 2190}},  // within both limits
      {{870, 4320}, {870, 4320}, {870, 4320}},     // the first pane at its limit
      {{869, 4321}, before, {870, 4320}},          // one past it
      {{3690, 1500}, {3690, 1500}, {3690, 1500}},  // the second pane at its limit
      {{3691, 1499}, before, {3690, 1500}},
      {{-20, 5210}, before, {870, 4320}},  // dragged past the end
      {{5190, 0}, before, {3690, 1500}},
      {{1000, 1000}, before, {500, 1500}},  // too small for both: the second pane's limit wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wanted.first) + "/" + std::to_string(c.wanted.second));
    EXPECT_EQ(LimitSplit(c.wanted, before, limits, PastLimit::Refuse), c.refused);
    EXPECT_EQ(LimitSplit(c.wanted, before, limits, PastLimit::Stop), c.stopped);
  }
}

}  // namespace
}  // namespace cvd::ui
