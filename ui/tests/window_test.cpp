// Twips, placement, per-user settings, the busy box, up-down controls and the MDI helpers.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolButton>

#include "ui/doubles/temp_registry.h"
#include "ui/widgets/busy_box.h"
#include "ui/widgets/mdi.h"
#include "ui/widgets/placement.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/up_down.h"
#include "ui/window_settings.h"

namespace cvd::ui {
namespace {

// A pixel count is twips * dpi / 1440, rounded to the nearest whole pixel: 1000 twips at 96 DPI
// come to 66.67 and give 67, while 6500 come to 433.33 and give 433. Negative lengths keep their
// sign, as a window may stand left of or above the screen's origin.
TEST(TwipsTest, ConvertAtTheLogicalDpi) {
  struct Case {
    int twips, dpi, pixels;
  } cases[] = {
      {1440, 96, 96}, {15, 96, 1},      {6500, 96, 433}, {1000, 96, 67},
      {0, 96, 0},     {1440, 120, 120}, {1000, 120, 83}, {-1500, 96, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.twips) + " twips at " + std::to_string(c.dpi));
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels);
  }
  // The way back multiplies by 15 at 96 DPI, so a round trip is not exact: 6500 twips became 433
  // pixels, which return as 6495.
  EXPECT_EQ(PixelsToTwips(433, 96), 6495);
  EXPECT_EQ(PixelsToTwips(1, 96), 15);
  // A DPI of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(PixelsToTwips(1, 0), 0);

  // 1440 twips are one inch, so these two checks hold at whatever DPI the platform reports for the
  // widget.
  QWidget widget;
  EXPECT_EQ(TwipsToPixelsX(widget, 1440), widget.logicalDpiX());
  EXPECT_EQ(PixelsToTwipsY(widget, widget.logicalDpiY()), 1440);
}

TEST(PlacementTest, GeometryAndStateGoBothWays) {
  QWidget window;
  SetGeometryTwips(window, {1500, 1500, 6000, 4500});
  window.show();
  TwipsRect placed = GeometryTwips(window);
  // A pixel is 15 twips at 96 DPI; the frame of the offscreen platform is empty.
  EXPECT_NEAR(placed.left, 1500, 15);
  // One pixel of tolerance, as the size was rounded to whole pixels on the way in.
  EXPECT_NEAR(placed.width, 6000, 15);
  EXPECT_EQ(WindowState(window), kStateNormal);

  SetWindowState(window, kStateMaximized);
  EXPECT_EQ(WindowState(window), kStateMaximized);
  // A maximised window reports the geometry it returns to.
  EXPECT_NEAR(GeometryTwips(window).width, 6000, 15);
  // A number that stands for no known state, such as one read from a damaged setting, puts the
  // window back to normal, even from maximised.
  SetWindowState(window, 7);
  EXPECT_EQ(WindowState(window), kStateNormal);
}

TEST(WindowSettingsTest, TextsPerUserUnderTheProgramTitle) {
  testing::TempRegistry temp;
  WindowSettings settings(temp.registry(), "Kestrion");
  // Nothing is stored yet, so both reads give back the caller's default.
  EXPECT_EQ(settings.get("MainLeft", "1000"), "1000");
  EXPECT_EQ(settings.getNumber("MainLeft", 1000), 1000);

  ASSERT_TRUE(settings.saveNumber("MainLeft", 1250));
  ASSERT_TRUE(settings.save("MainWindowState", "2"));
  EXPECT_EQ(settings.getNumber("MainLeft", 1000), 1250);
  // Numbers are stored as text: 1250 is found as the string "1250", not as a dword.
  EXPECT_EQ(temp.get(reg::Hive::CurrentUser, "Software\\Program Settings\\Kestrion\\Settings",
                     "MainLeft"),
            reg::Value::String("1250"));

  // The whole text must be a number that fits 32 bits. Trailing letters, an empty text, a leading
  // blank and 99999999999 (above 2147483647) each give the default of 77, not a partly read or cut
  // value.
  struct Case {
    const char* stored;
    std::int32_t read;
  } numbers[] = {{"-300", -300}, {"12x", 77}, {"", 77}, {"99999999999", 77}, {" 5", 77}};
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.stored);
    settings.save("MainTop", c.stored);
    EXPECT_EQ(settings.getNumber("MainTop", 77), c.read);
  }

  // Another program title and another user see nothing of it.
  EXPECT_EQ(WindowSettings(temp.registry(), "Mib Compiler").get("MainLeft", "500"), "500");
  // The same registry root opened under another user's name: the stored 1250 must not show
  // through, so the default comes back.
  WindowSettings otherUser(reg::Registry::Open(temp.root(), "someone-else"), "Kestrion");
  EXPECT_EQ(otherUser.get("MainLeft", "1000"), "1000");
}

TEST(BusyBoxTest, ShowsTheTextAtOnceWithTheBusyPointerUntilFree) {
  QWidget main;
  main.setGeometry(100, 100, 800, 600);
  main.show();
  BusyBox box(&main);
  EXPECT_EQ(box.objectName(), "frmWait");

  box.showBusy("Loading Trap(s)");
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.findChild<QLabel*>("lblInfo")->text(), "Loading Trap(s)");
  // The test stops here if no pointer is set, as the next check dereferences it.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  // Centred on the main window's inner area.
  QPoint mainCentre = main.mapToGlobal(main.rect().center());
  EXPECT_NEAR(box.geometry().center().x(), mainCentre.x(), 2);
  EXPECT_NEAR(box.geometry().center().y(), mainCentre.y(), 2);

  box.showBusy("Acknowledging Trap(s)");  // a second call changes the text only
  EXPECT_EQ(box.text(), "Acknowledging Trap(s)");
  box.showFree();
  EXPECT_FALSE(box.isVisible());
  // showBusy ran twice but one showFree clears the pointer, which shows that the second call put
  // no further cursor on Qt's stack.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  box.showFree();  // freeing twice gives back nothing more
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UpDownTest, StepsTheBuddyWithinItsRange) {
  QLineEdit buddy;
  buddy.setReadOnly(true);
  UpDown upDown(&buddy, 1000, 10000, 1000);
  upDown.setValue(9000);
  // The first click goes from 9000 to the upper limit; the second would reach 11000 and leaves the
  // text at 10000.
  upDown.upButton()->click();
  EXPECT_EQ(buddy.text(), "10000");
  upDown.upButton()->click();
  EXPECT_EQ(buddy.text(), "10000");
  upDown.setValue(1500);  // a value off the steps keeps its offset
  // 1500 - 1000 is 500, below the range, so the step ends at the lower limit of 1000.
  upDown.downButton()->click();
  EXPECT_EQ(buddy.text(), "1000");
  // Values set by code are held to the range just as clicks are.
  upDown.setValue(-5);
  EXPECT_EQ(upDown.value(), 1000);
}

TEST(UpDownTest, AControlFromAFormFileIsSetUpAfterwards) {
  QWidget form;
  auto* upDown = new UpDown(&form);  // as uic makes it: no buddy yet
  // The value is set while there is no buddy to show it; the control keeps it and writes it out
  // when setBuddy is called.
  upDown->setValue(7);
  QLineEdit buddy;
  upDown->setBuddy(&buddy);
  EXPECT_EQ(buddy.text(), "7");
  upDown->setRange(1, 90);
  // 365 lies above the new range of 1 to 90 and is cut to 90.
  upDown->setValue(365);
  EXPECT_EQ(buddy.text(), "90");
  upDown->setRange(1000, 10000);  // the value moves into the new range
  EXPECT_EQ(buddy.text(), "1000");
  // The range change left the value at 1000, so one click with the new increment gives 2000.
  upDown->setIncrement(1000);
  upDown->upButton()->click();
  EXPECT_EQ(upDown->value(), 2000);
}

// Gives each test a shown area of 600 by 400 and a way to open children in it. The area becomes
// the parent of what is added, so children still open go with it when the fixture ends.
class MdiTest : public ::testing::Test {
 protected:
  // `form` becomes the object name of the inner widget, which is what FindChildWindows compares.
  // The child is added straight to the area, without the sizing and cascading of ShowChildWindow.
  QMdiSubWindow* open(const char* form, const QString& caption) {
    auto* widget = new QWidget;
    widget->setObjectName(form);
    widget->setWindowTitle(caption);
    QMdiSubWindow* child = area_.addSubWindow(widget);
    child->show();
    return child;
  }
  void SetUp() override {
    area_.resize(600, 400);
    area_.show();
  }
  // One title bar.
  int CascadeStep() const {
    // The height is asked of the area's own style, so the cascade checks hold under any style.
    QStyleOptionTitleBar option;
    option.initFrom(&area_);
    return area_.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option);
  }
  QMdiArea area_;
};

TEST_F(MdiTest, FindsChildrenByFormNameInOpeningOrder) {
  QMdiSubWindow* traps = open("frmTraps", "All Traps ");
  QMdiSubWindow* devices = open("frmDevices", "Systems");
  QMdiSubWindow* traps2 = open("frmTraps", "Routers");
  EXPECT_EQ(FindChildWindows(area_, "frmTraps"), (std::vector<QMdiSubWindow*>{traps, traps2}));
  EXPECT_EQ(FindChildWindows(area_, "frmDevices"), (std::vector<QMdiSubWindow*>{devices}));
  EXPECT_TRUE(FindChildWindows(area_, "frmReport").empty());
  EXPECT_EQ(ChildWindows(area_).size(), 3u);

  area_.setActiveSubWindow(devices);
  // ActiveChild gives the form inside the sub window, not the sub window itself.
  EXPECT_EQ(ActiveChild(area_), devices->widget());
  // The search follows the close with no event loop run between them, so a closed child has to
  // drop out of the results at once.
  traps->close();
  EXPECT_EQ(FindChildWindows(area_, "frmTraps"), (std::vector<QMdiSubWindow*>{traps2}));
}

TEST_F(MdiTest, TileHorizontalGivesFullWidthStripsFrontFirst) {
  QMdiSubWindow* traps = open("frmTraps", "All Traps ");
  QMdiSubWindow* devices = open("frmDevices", "Systems");
  QMdiSubWindow* report = open("frmReport", "Report / History ");
  // Children opened later lie in front. With devices sent to the back, the order from the front is
  // report, traps, devices, which differs from the opening order and so proves which one the
  // tiling follows.
  SendToBack(*devices);
  Arrange(area_, Arrangement::TileHorizontal);
  QRect space = area_.viewport()->rect();
  std::vector<QMdiSubWindow*> topToBottom{report, traps, devices};
  int top = 0;
  for (QMdiSubWindow* child : topToBottom) {
    SCOPED_TRACE(child->widget()->objectName().toStdString());
    EXPECT_EQ(child->geometry().left(), 0);
    EXPECT_EQ(child->geometry().width(), space.width());
    EXPECT_EQ(child->geometry().top(), top);
    // QRect::bottom() is the last row inside the rectangle, so the next strip starts one below it;
    // a gap or an overlap fails the check of the next child's top.
    top = child->geometry().bottom() + 1;
  }
  EXPECT_EQ(top, space.height());  // the strips fill the area

  // The same front-first order now runs from left to right: report at the left edge, devices at
  // the right.
  Arrange(area_, Arrangement::TileVertical);
  EXPECT_EQ(report->geometry().left(), 0);
  EXPECT_EQ(devices->geometry().right() + 1, space.width());
  EXPECT_EQ(traps->geometry().height(), space.height());
}

TEST_F(MdiTest, TilingLeavesMinimisedChildrenAndRestoresMaximisedOnes) {
  QMdiSubWindow* traps = open("frmTraps", "All Traps ");
  QMdiSubWindow* devices = open("frmDevices", "Systems");
  devices->showMinimized();
  traps->showMaximized();
  Arrange(area_, Arrangement::TileHorizontal);
  EXPECT_FALSE(traps->isMaximized());
  // The minimised child gets no strip, so the only one tiled takes the full height.
  EXPECT_EQ(traps->geometry().height(), area_.viewport()->height());
  EXPECT_TRUE(devices->isMinimized());
}

// A form opens at its designed size (not the few pixels its layout asks for), each new child
// one title bar down and right from the child made before it and back at the top left when it
// would leave the area; Cascade keeps those sizes and staggers the children the same way.
TEST_F(MdiTest, ChildrenOpenAtTheirSizeCascadedAndCascadeKeepsTheirSizes) {
  // Wide enough for forms of 600 to be staggered, but too narrow for the one of 1400.
  area_.resize(1000, 700);
  auto form = [](const char* name, QSize designed) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    widget->resize(designed);
    return widget;
  };
  QMdiSubWindow* first = ShowChildWindow(area_, *form("frmTraps", {600, 300}));
  QMdiSubWindow* second = ShowChildWindow(area_, *form("frmReport", {600, 300}));
  QMdiSubWindow* large = ShowChildWindow(area_, *form("frmTraps", {1400, 300}));
  EXPECT_EQ(first->widget()->size(), QSize(600, 300));
  EXPECT_EQ(second->size(), first->size());
  EXPECT_EQ(second->pos() - first->pos(), QPoint(CascadeStep(), CascadeStep()));
  EXPECT_EQ(large->geometry().left(), 0) << "too wide to cascade further: back at the left";
  EXPECT_LE(large->geometry().right(), area_.viewport()->width());

  // Resized after opening, so that Cascade is seen to keep the current size and not go back to the
  // designed 600 by 300.
  first->resize(700, 400);
  Arrange(area_, Arrangement::Cascade);
  const int step = CascadeStep();
  EXPECT_EQ(first->pos(), QPoint(0, 0));
  EXPECT_EQ(second->pos(), QPoint(step, step));
  EXPECT_EQ(large->pos(), QPoint(2 * step, 2 * step)) << "cut to the area, not moved over another";
  EXPECT_EQ(first->size(), QSize(700, 400));
  // The bracket is the width of the frame, so this says that the inner form is still 600 wide,
  // whatever frame the style draws.
  EXPECT_EQ(second->size().width(), 600 + (second->width() - second->widget()->width()));
  // The wide child keeps its place two steps in and loses width instead: it ends exactly at the
  // area's right edge.
  EXPECT_EQ(large->geometry().right() + 1, area_.viewport()->width());
  EXPECT_LE(large->geometry().right(), area_.viewport()->width());
  const QRect space = area_.viewport()->rect();
  for (QMdiSubWindow* child : {first, second, large}) {
    SCOPED_TRACE(child->widget()->objectName().toStdString());
    EXPECT_TRUE(space.contains(child->geometry())) << "inside the area";
    EXPECT_GE(child->widget()->width(), 500) << "no sliver";
  }
}

}  // namespace
}  // namespace cvd::ui
