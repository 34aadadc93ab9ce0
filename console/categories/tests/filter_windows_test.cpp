// The filter list and the filter dialog on screen: their given names and texts, three filters
// added through the dialog (one OK refused first) and saved when the list closes, a
// double-click edit saved by the close box, and the pictures of both windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTreeView>
#include <QTreeWidget>

#include "console/categories/filter_windows.h"
#include "console/categories/tests/filter_fixture.h"
#include "console/store/filter_store.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::categories {
namespace {

using ui::testing::FormDriver;

// Picks the trap by its whole name and makes it the current item, as a user's click would. The
// trap list must be filled already, so the enterprise is chosen first. A failed assertion leaves
// only this helper.
void ChooseTrap(FormDriver& form, const char* name) {
  auto& list = form.control<QTreeWidget>("lvTraps");
  const auto found = list.findItems(name, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << name;
  list.setCurrentItem(found.front());
}

// A mouse event on the list's row `row`, as the list's viewport receives it.
void Mouse(QTreeView& list, QEvent::Type type, Qt::MouseButton button, int row) {
  // visualRect answers in the viewport's coordinates, which is why the event is sent to the
  // viewport and not to the list itself.
  const QRect cell = list.visualRect(list.model()->index(row, 0));
  const QPointF at = cell.center();
  QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
  // sendEvent returns only when the event has been handled, so a dialog opened by it has come and
  // gone before the caller's next line.
  QApplication::sendEvent(list.viewport(), &event);
}

class FilterWindowsTest : public testing::FilterDbTest {
 protected:
  std::vector<FilterCriteria> Stored() {
    std::vector<FilterCriteria> out;
    for (const auto& f : ReadFilters(db())) out.push_back(f.criteria);
    return out;
  }
  // The expected dialogs must be queued before this call: the list is opened, worked and closed
  // inside OpenFilterList, and the tests read the tables right after it.
  void open() {
    OpenFilterList(
        h_.services(), db(), *caches, [this] { ++resets_; }, nullptr);
    h_.dialogs.verify();
    h_.prompt.verify();
  }
  // The windows' boxes are expected on this harness's prompt, not on the prompt inherited from
  // FilterDbTest.
  ui::testing::WindowHarness h_;
  int resets_ = 0;
};

TEST_P(FilterWindowsTest, AddsThreeFiltersAndSavesThemAtClose) {
  // The handlers nest: this one runs first, and each click on cmdAdd inside it runs the next
  // frmFilterInfo handler queued below. The first click thus adds the linkUp filter, the second
  // the acme one and the third the filter with a source only.
  h_.dialogs.expect("frmFilters", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Filter Traps");
    EXPECT_EQ(form.text("cmdAdd"), "&Add Filter");
    EXPECT_EQ(form.text("cmdEdit"), "&Edit Filter");
    EXPECT_EQ(form.text("cmdRemove"), "&Remove Filter");
    EXPECT_EQ(form.text("cmdOK"), "&Close");
    EXPECT_EQ(form.text("lblHelp"),
              "Traps that are of minor significance can be filtered out from the view. The traps "
              "that meet the configured Filter criteria will not be shown.\n\nNote: Filtered "
              "traps are only not shown in the view. They are logged and can be seen in the "
              "Report / History as required.");
    form.click("cmdAdd");
    form.click("cmdAdd");
    form.click("cmdAdd");
    auto& list = form.control<QTreeView>("lvEvtFilters");
    ASSERT_EQ(list.model()->rowCount(), 3);
    // Row 1 is the second filter added, and column 3 holds the trap's name. Columns 0 and 1, used
    // in the next test, hold the source and the generic trap.
    EXPECT_EQ(list.model()->index(1, 3).data().toString(), "acmeLinkFail");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmFilterInfo", [this](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.caption(), "Trap Filter");
    EXPECT_EQ(form.text("fraTrapDetails"), "Trap Details:");
    EXPECT_EQ(form.text("lblSource"), "Source (Name / IP):");
    EXPECT_EQ(form.text("txtSource"), "-All-");
    EXPECT_EQ(form.text("cmdOK"), "OK");
    EXPECT_EQ(form.text("cmdCancel"), "&Cancel");
    // isVisibleTo tells whether the control itself is hidden, whatever the state of the window
    // around it.
    EXPECT_FALSE(form.control<QWidget>("cboSeverity").isVisibleTo(&shown));
    // "-All-" comes before code 0, so an entry's position is its code plus one: linkUp, code 3, is
    // at position 4.
    EXPECT_EQ(form.items("cboGeneric"),
              (std::vector<std::string>{"-All-", "coldStart", "warmStart", "linkDown", "linkUp",
                                        "authenticationFailure", "egpNeighborLoss",
                                        "enterpriseSpecific"}));
    // OK without any property is refused and keeps the dialog open.
    h_.prompt.expect({"Kestrion",
                      "You have not selected any unique property. Please make atleast one "
                      "property unique.",
                      ui::Icon::Information, ui::Buttons::Ok});
    form.click("cmdOK");
    EXPECT_TRUE(shown.isVisible());
    form.type("txtSource", "10.0.0.1");
    form.choose("cboGeneric", "linkUp");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmFilterInfo", [](QDialog& shown) {
    FormDriver form(shown);
    // The order matters: the generic trap comes first because changing it resets the enterprise
    // and its traps, and the enterprise comes before the trap that belongs to it.
    form.choose("cboGeneric", "enterpriseSpecific");
    form.choose("cboEnterprise", "acme");
    ChooseTrap(form, "acmeLinkFail");
    form.type("txtVarBinds", "ifIndex");
    ui::testing::SaveScreenshot(shown, "KxConsole");
    form.click("cmdOK");
  });
  h_.dialogs.expect("frmFilterInfo", [](QDialog& shown) {
    FormDriver form(shown);
    // The generic trap stays at "-All-", so the stored criteria hold the source alone.
    form.type("txtSource", "10.0.0.2");
    form.click("cmdOK");
  });
  open();
  // The user picked the enterprise by name, but the table gets its OID and the trap's number, 5.
  // The filters come back in the order they were added.
  EXPECT_EQ(Stored(), (std::vector<FilterCriteria>{
                          {.sourceAgent = "10.0.0.1", .genericTrap = 3},
                          {.enterpriseOid = testing::kAcmeOid,
                           .genericTrap = 6,
                           .specificTrap = 5,
                           .eventDescription = "ifIndex"},
                          {.sourceAgent = "10.0.0.2"},
                      }));
  EXPECT_EQ(caches->filters().size(), 3u);
  EXPECT_EQ(resets_, 1);
}

TEST_P(FilterWindowsTest, DoubleClickEditsAndTheCloseBoxSaves) {
  // Written straight to the tables, so the list starts with one saved row and the edit replaces a
  // stored filter, not a staged one.
  SaveFilter(db(), {.sourceAgent = "10.0.0.1", .genericTrap = 3});
  h_.dialogs.expect("frmFilters", [](QDialog& shown) {
    FormDriver form(shown);
    auto& list = form.control<QTreeView>("lvEvtFilters");
    ASSERT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.model()->index(0, 1).data().toString(), "linkUp");
    // Released with the right button, a double-click opens nothing.
    Mouse(list, QEvent::MouseButtonDblClick, Qt::LeftButton, 0);
    Mouse(list, QEvent::MouseButtonRelease, Qt::RightButton, 0);
    // Opens nothing either, because the right-button release has already ended the double-click.
    // Only one frmFilterInfo is queued, for the release after the second double-click.
    Mouse(list, QEvent::MouseButtonRelease, Qt::LeftButton, 0);
    Mouse(list, QEvent::MouseButtonDblClick, Qt::LeftButton, 0);
    Mouse(list, QEvent::MouseButtonRelease, Qt::LeftButton, 0);
    // The row shows the new source as soon as the dialog closes, before anything is saved.
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), "10.0.0.9");
    // Left open: closed as by the close box, which saves as Close does.
  });
  h_.dialogs.expect("frmFilterInfo", [](QDialog& shown) {
    FormDriver form(shown);
    EXPECT_EQ(form.text("txtSource"), "10.0.0.1");
    EXPECT_EQ(form.text("cboGeneric"), "linkUp");
    form.type("txtSource", "10.0.0.9");
    form.click("cmdOK");
  });
  open();
  EXPECT_EQ(Stored(), (std::vector<FilterCriteria>{{.sourceAgent = "10.0.0.9", .genericTrap = 3}}));
  EXPECT_EQ(resets_, 1);
}

CVD_DB_TEST_ON_ALL_ENGINES(FilterWindowsTest);

}  // namespace
}  // namespace cvd::categories
