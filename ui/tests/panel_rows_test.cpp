// Status-bar panels in rows: they stand side by side while they fit, the next one that does
// not starts a row below, and a row's spare width goes to its stretching panels.
#include <gtest/gtest.h>

#include <vector>

#include "ui/widgets/panel_rows.h"

namespace cvd::ui {
namespace {

TEST(PanelRowsTest, PanelsWrapToTheNextRowAndSpringsTakeTheSpareWidth) {
  using Places = std::vector<PanelPlace>;
  const std::vector<PanelSpan> three{{100, false}, {50, true}, {100, false}};
  struct Case {
    const char* name;
    std::vector<PanelSpan> panels;
    int width;
    Places places;
  } cases[] = {
      {"all on one row, the spring takes the rest",
       three,
       300,
       {{0, 0, 100}, {0, 106, 88}, {0, 200, 100}}},
      {"exactly wide enough", three, 262, {{0, 0, 100}, {0, 106, 50}, {0, 162, 100}}},
      {"one pixel short: the last panel goes below",
       three,
       261,
       {{0, 0, 100}, {0, 106, 155}, {1, 0, 100}}},
      {"a row without a spring keeps its spare width",
       three,
       120,
       {{0, 0, 100}, {1, 0, 120}, {2, 0, 100}}},
      {"a panel wider than the bar keeps its width on a row of its own",
       {{30, false}, {400, false}, {30, false}},
       200,
       {{0, 0, 30}, {1, 0, 400}, {2, 0, 30}}},
      {"two springs share the spare width, the last takes the odd pixel",
       {{10, true}, {10, true}},
       37,
       {{0, 0, 15}, {0, 21, 16}}},
      {"no panels", {}, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlacePanels(c.panels, c.width, 6), c.places);
  }
}

}  // namespace
}  // namespace cvd::ui
