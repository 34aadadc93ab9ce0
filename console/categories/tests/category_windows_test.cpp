// The category manager, its wizard and the export window on screen: a category created,
// edited and deleted through the wizard and written at OK, the pictures of the manager and
// of each page of the wizard, and three categories exported to a category file that imports
// back through the exchange library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QSplitter>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "console/categories/category_windows.h"
#include "console/categories/frm_cat_ex_im.h"
#include "console/categories/frm_categories.h"
#include "console/categories/wizard_logic.h"
#include "console/store/category_reader.h"
#include "console/store/category_store.h"
#include "db/testing/db_test.h"
#include "libs/exim/exim_api.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/recording_prompt.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/twips.h"

namespace cvd::categories {
namespace {

namespace fs = std::filesystem;
using ui::Answer;
using ui::Buttons;
using ui::Icon;
using ui::testing::FormDriver;

constexpr const char* kCisco = "1.3.6.1.4.1.9";

// A picture of one page of a form: the form's name followed by the page's.
void Shot(QWidget& form, const QString& page) {
  // The name is changed just for the picture and put back afterwards, because the form's object
  // name is also what identifies the window elsewhere in these tests.
  const QString name = form.objectName();
  form.setObjectName(page.isEmpty() ? name : name + "-" + page);
  ui::testing::SaveScreenshot(form, "KxConsole");
  form.setObjectName(name);
}

void Choose(QTreeWidget& list, const char* text) {
  const auto found = list.findItems(text, Qt::MatchExactly);
  // A failed ASSERT leaves this helper only; the calling test runs on with the old selection and
  // the failure recorded.
  ASSERT_FALSE(found.isEmpty()) << text;
  list.setCurrentItem(found.front());
}

// Types `text` key by key into a field, as the keyboard delivers it.
void Keys(QWidget& field, const QString& text) {
  // Sent as key events rather than set as text, so that event filters see each character. Qt's key
  // codes for letters are those of the capitals, hence toUpper; the text that gets inserted is the
  // unchanged character.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(&field, &press);
  }
}

// Takes a QLineEdit or a QPlainTextEdit. The second cast is not tested, so a widget of another
// kind must not be passed.
std::string Typed(QWidget& field) {
  if (auto* box = qobject_cast<QLineEdit*>(&field)) return box->text().toStdString();
  return qobject_cast<QPlainTextEdit*>(&field)->toPlainText().toStdString();
}

std::string ReadAll(const fs::path& path) {
  // Binary mode keeps line ends as they are, so two files compare byte for byte. A file that
  // cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each case a database with two traps of the cisco enterprise, the caches over it, and a
// harness whose prompts and dialogs are scripted in advance and verified at the end.
class CategoryWindowsTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip raised in the base's SetUp only leaves that function, so it has to be tested here
    // before the database is used.
    if (IsSkipped()) return;
    // The trap's number goes into RequestType and its name into SpecificTrap, while Name holds the
    // enterprise's name. Number 5 is therefore the specific trap shown as ciscoConfigChange, under
    // the enterprise cisco.
    for (auto [number, name] : {std::pair{5, "ciscoConfigChange"}, {7, "ciscoLinkFlap"}}) {
      db().execute(
          "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, "
          "Name, TrapDescription) VALUES (?, ?, ?, 6, ?, ?)",
          {std::string(kCisco), number, std::string(name), "cisco",
           std::string("The trap ") + name + "."});
    }
    // The optional lets the caches be built here, once the database is set up and the two traps
    // are in it, instead of together with the fixture.
    caches_.emplace(db());
  }
  void TearDown() override {
    // A skipped case has opened no window, so there are no expectations to verify.
    if (!IsSkipped()) {
      h_.prompt.verify();
      h_.dialogs.verify();
    }
    DatabaseTest::TearDown();
  }

  ui::testing::WindowHarness h_;
  std::optional<traps::TrapCaches> caches_;
};

// Walks one session of the manager from opening to OK. Each window's handler is registered before
// the click that opens the window, because the click returns only when that window is done; the
// lists can then be checked on the very next line.
TEST_P(CategoryWindowsTest, CategoriesAreCreatedEditedAndDeletedThroughTheWizard) {
  ASSERT_EQ(
      CreateTrapCategory(db(), "Routers", "Core routers", 0, {{.genericTrap = 2, .severity = 3}}),
      CreateResult::Created);
  ASSERT_EQ(CreateTrapCategory(db(), "Doomed", "", 0, {}), CreateResult::Created);
  int refreshes = 0;
  h_.dialogs.expect("frmCategories", [this](QDialog& manager) {
    FormDriver form(manager);
    EXPECT_EQ(form.caption(), "Manage Categories");
    auto& tree = form.control<QTreeWidget>("tvEvtGrps");
    auto& list = form.control<QTreeWidget>("lvEvtDetails");
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(form.text("lblTitle1"), "Routers");
    EXPECT_EQ(form.text("lblTitle2"), "Core routers");
    ASSERT_EQ(list.topLevelItemCount(), 1);
    // The columns follow TrapListRow: source 0, generic 1, enterprise 2, trap name 3, variables 4,
    // severity 5. The generic trap 2 stored above reads linkDown.
    EXPECT_EQ(list.topLevelItem(0)->text(1).toStdString(), "linkDown");

    // Create: the name page, then the criteria page with one definition added.
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      FormDriver w(wizard);
      EXPECT_EQ(w.caption(), "Add Category");
      EXPECT_EQ(w.text("cmdNextFinish"), "&Next >");
      w.type("txtCatName", "Cisco");
      w.control<QPlainTextEdit>("txtCatDescription").setPlainText("Cisco configuration");
      Shot(wizard, "category");
      w.click("cmdNextFinish");
      EXPECT_EQ(w.caption(), "Add Trap Detail");
      EXPECT_EQ(w.text("cmdNextFinish"), "&Finish");
      EXPECT_EQ(w.text("cboGeneric"), "enterpriseSpecific");
      EXPECT_EQ(w.text("cboSeverity"), "Information");
      w.choose("cboEnterprise", "cisco");
      Choose(w.control<QTreeWidget>("lvTraps"), "ciscoConfigChange");
      EXPECT_EQ(w.control<QPlainTextEdit>("txtDescription").toPlainText(),
                "The trap ciscoConfigChange.");
      w.choose("cboSeverity", "Major");
      Shot(wizard, "criteria");
      w.click("cmdAdd");
      // Adding a definition puts the criteria back to their defaults, ready for the next one, so
      // Finish follows with nothing pending on the page.
      EXPECT_EQ(w.text("cboEnterprise"), "-All-");
      w.click("cmdNextFinish");
    });
    form.click("cmdCreateEvtGrp");
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    // The manager selects the category the wizard has just staged, which is why the list now shows
    // its single definition.
    EXPECT_EQ(form.text("lblTitle1"), "Cisco");
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(2).toStdString(), "cisco");
    EXPECT_EQ(list.topLevelItem(0)->text(3).toStdString(), "ciscoConfigChange");
    EXPECT_EQ(list.topLevelItem(0)->text(5).toStdString(), "Major");

    // Edit the description, then the definition.
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      FormDriver w(wizard);
      EXPECT_EQ(w.caption(), "Edit Category");
      EXPECT_EQ(w.text("lblInfo1"), "Edit the description for this category.");
      // The name cannot be changed while editing; the description is the part of this page that
      // can.
      EXPECT_FALSE(w.control<QWidget>("txtCatName").isEnabled());
      w.control<QPlainTextEdit>("txtCatDescription").setPlainText("Cisco changes");
      Shot(wizard, "edit");
      // Editing a category has a single page, so this click finishes the wizard instead of leading
      // to the criteria.
      w.click("cmdNextFinish");
    });
    form.click("cmdEditEvtGrp");
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      FormDriver w(wizard);
      EXPECT_EQ(w.caption(), "Edit Trap Detail");
      // Add is hidden because this run changes one existing definition; Finish takes over the
      // changed fields.
      EXPECT_FALSE(w.control<QWidget>("cmdAdd").isVisible());
      EXPECT_EQ(w.text("cboEnterprise"), "cisco");
      w.choose("cboSeverity", "Critical");
      Shot(wizard, "trap");
      w.click("cmdNextFinish");
    });
    form.click("cmdEditEvtDet");
    EXPECT_EQ(list.topLevelItem(0)->text(5).toStdString(), "Critical");

    Choose(tree, "Doomed");
    // The answer is scripted before the click, since the question is put and answered while the
    // click is still running.
    h_.prompt.expect({"Kestrion", "Do you want to remove the selected Category - 'Doomed'?",
                      Icon::Question, Buttons::YesNo},
                     Answer::Yes);
    form.click("cmdDeleteEvtGrp");
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    Choose(tree, "Cisco");
    Shot(manager, "");
    // Nothing is written before OK.
    EXPECT_FALSE(ReadCategory(db(), "Cisco"));
    form.click("cmdOK");
  });
  OpenCategoryManager(h_.services(), db(), *caches_, nullptr, [&] { ++refreshes; });
  // The manager has closed by the time this call returns. The staged edits had set its modified
  // flag, so the views were refreshed, and exactly once.
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(ReadCategory(db(), "Doomed"));
  const auto cisco = ReadCategory(db(), "Cisco");
  ASSERT_TRUE(cisco);
  EXPECT_EQ(cisco->description, "Cisco changes");
  ASSERT_EQ(cisco->definitions.size(), 1u);
  // Generic 6 is enterpriseSpecific, specific 5 is ciscoConfigChange, and severity 5 is the
  // Critical chosen in the second edit, not the Major first added. The fields left out must hold
  // their defaults, since the whole definition is compared.
  EXPECT_EQ(cisco->definitions[0].definition,
            (TrapDefinition{
                .enterpriseOid = kCisco, .genericTrap = 6, .specificTrap = 5, .severity = 5}));
  // The caches were read again at closing: Doomed is gone, and Cisco follows Routers.
  ASSERT_EQ(caches_->categories().size(), 2u);
  EXPECT_EQ(caches_->categories()[1].name, "Cisco");
}

// A trap group "<name>_Trap" left over from an earlier category of the name: Finish says so
// and goes back to the name page with the definitions kept, for a Finish under another name;
// a group written by another console after Finish is met at OK, which says so and keeps the
// manager open with its edits. Nothing is half written.
TEST_P(CategoryWindowsTest, ALeftOverTrapGroupSendsTheWizardBackToTheNameAndKeepsTheManagerOpen) {
  // Builds the expected box from the category's name: "Lone" gives a text about 'Lone_Trap'.
  auto exists = [](const std::string& name) {
    return ui::Message{"Kestrion", "This group viz. '" + name + "_Trap' already exists.",
                       Icon::Critical};
  };
  // Writes the group alone, without a category, so the name is still free among the categories and
  // the clash comes from the group.
  auto leaveGroup = [this](const std::string& name) {
    db().execute("INSERT INTO Trap_Group_Master (Trap_Group_Name, Trap_Group_Desc) VALUES (?, ?)",
                 {name + "_Trap", "left over"});
  };
  leaveGroup("Lone");
  h_.dialogs.expect("frmCategories", [&](QDialog& manager) {
    FormDriver form(manager);
    h_.dialogs.expect("frmTrpCatWiz", [&](QDialog& wizard) {
      FormDriver w(wizard);
      w.type("txtCatName", "Lone");
      w.click("cmdNextFinish");
      w.choose("cboGeneric", "coldStart");
      w.click("cmdAdd");
      w.choose("cboGeneric", "linkDown");
      w.click("cmdAdd");
      // Expected at Finish of the wizard, while the manager's own OK has not been reached yet.
      h_.prompt.expect(exists("Lone"));
      w.click("cmdNextFinish");
      ASSERT_TRUE(wizard.isVisible());
      EXPECT_EQ(w.caption(), "Add Category");
      EXPECT_EQ(w.text("cmdNextFinish"), "&Next >");
      auto& name = w.control<QLineEdit>("txtCatName");
      EXPECT_TRUE(name.isVisible());
      EXPECT_TRUE(name.isEnabled());
      EXPECT_EQ(name.text(), "Lone");
      // The name has the focus and is selected whole, so typing replaces it at once.
      EXPECT_EQ(wizard.focusWidget(), &name);
      EXPECT_EQ(name.selectedText(), "Lone");
      Shot(wizard, "renamed");
      w.type("txtCatName", "Solo");
      w.click("cmdNextFinish");
      EXPECT_EQ(w.caption(), "Add Trap Detail");
      // Nothing is added on this second visit to the criteria page; the two rows counted below are
      // the definitions added before the name was refused.
      w.click("cmdNextFinish");
      EXPECT_FALSE(wizard.isVisible());
    });
    form.click("cmdCreateEvtGrp");
    EXPECT_EQ(form.text("lblTitle1"), "Solo");
    EXPECT_EQ(form.control<QTreeWidget>("lvEvtDetails").topLevelItemCount(), 2);
    // The group appears after the wizard has accepted the name, so the clash can be found only by
    // the commit.
    leaveGroup("Solo");
    h_.prompt.expect(exists("Solo"));
    form.click("cmdOK");
    EXPECT_TRUE(manager.isVisible());
    // The refused commit has dropped nothing: the category and its two definitions are still
    // staged, while the database has no trace of Solo.
    EXPECT_EQ(form.control<QTreeWidget>("tvEvtGrps").topLevelItemCount(), 1);
    EXPECT_EQ(form.control<QTreeWidget>("lvEvtDetails").topLevelItemCount(), 2);
    EXPECT_FALSE(ReadCategory(db(), "Solo"));
    // With the group out of the way the second OK commits the same staged edits, with no further
    // work in the wizard.
    db().execute("DELETE FROM Trap_Group_Master WHERE Trap_Group_Name = 'Solo_Trap'");
    form.click("cmdOK");
    EXPECT_FALSE(manager.isVisible());
  });
  OpenCategoryManager(h_.services(), db(), *caches_, nullptr, [] {});
  EXPECT_FALSE(ReadCategory(db(), "Lone"));
  const auto solo = ReadCategory(db(), "Solo");
  ASSERT_TRUE(solo);
  ASSERT_EQ(solo->definitions.size(), 2u);
  // The definitions keep the order in which they were added: coldStart is generic trap 0, linkDown
  // is 2.
  EXPECT_EQ(solo->definitions[0].definition.genericTrap, 0);
  EXPECT_EQ(solo->definitions[1].definition.genericTrap, 2);
}

// A commit the database refuses (a table it writes is gone): the database's own text is
// shown, the manager stays open with its edits, and the next OK writes them.
TEST_P(CategoryWindowsTest, AFailedCommitKeepsTheManagerAndItsEdits) {
  ASSERT_EQ(CreateTrapCategory(db(), "Routers", "old", 0, {{.genericTrap = 2, .severity = 3}}),
            CreateResult::Created);
  // This prompt records what it is shown instead of matching a scripted box, because the
  // database's error text differs from engine to engine.
  ui::testing::RecordingPrompt boxes;
  ui::Services services{boxes, h_.dialogs, h_.timers, h_.clock, h_.launcher};
  h_.dialogs.expect("frmCategories", [&](QDialog& manager) {
    FormDriver form(manager);
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      FormDriver w(wizard);
      w.control<QPlainTextEdit>("txtCatDescription").setPlainText("new");
      w.click("cmdNextFinish");
    });
    form.click("cmdEditEvtGrp");
    // Dropped after the manager has loaded and the edit is staged, so that the commit is the first
    // step to miss the table.
    db().execute("DROP TABLE Trap_Group_Master");
    form.click("cmdOK");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, Icon::Critical);
    // The table's name is the one part of the message that can be expected from each engine.
    EXPECT_NE(boxes.shown[0].text.find("Trap_Group_Master"), std::string::npos)
        << boxes.shown[0].text;
    EXPECT_TRUE(manager.isVisible());
    // The old description shows that the failed commit left no part of the edit behind.
    EXPECT_EQ(ReadCategory(db(), "Routers")->description, "old");

    // Creates the missing table again, so the retry has what the first commit lacked. The edit
    // itself is not repeated.
    db::schema::ApplySchema(db(), db::schema::EventDatabase());
    form.click("cmdOK");
    EXPECT_FALSE(manager.isVisible());
  });
  OpenCategoryManager(services, db(), *caches_, nullptr, [] {});
  EXPECT_EQ(ReadCategory(db(), "Routers")->description, "new");
  // Still the one box from the first OK: the second commit raised none.
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// Finish of Add Traps with no definition added asks; No keeps the wizard as it was and Yes
// stages nothing. The text boxes of the wizard drop the apostrophe.
TEST_P(CategoryWindowsTest, AddTrapsWithoutDefinitionsAsksAndTheBoxesDropTheApostrophe) {
  ASSERT_EQ(CreateTrapCategory(db(), "Routers", "", 0, {{.genericTrap = 2, .severity = 3}}),
            CreateResult::Created);
  int refreshes = 0;
  // Empties the field first so that the result holds only the typed keys. Of the eight characters
  // in O'Neil's the two apostrophes are dropped, which leaves ONeils.
  auto typeInto = [](FormDriver& w, const char* name) {
    auto& field = w.control<QWidget>(name);
    if (auto* box = qobject_cast<QLineEdit*>(&field)) box->clear();
    if (auto* text = qobject_cast<QPlainTextEdit*>(&field)) text->clear();
    Keys(field, "O'Neil's");
    EXPECT_EQ(Typed(field), "ONeils") << name;
  };
  h_.dialogs.expect("frmCategories", [&](QDialog& manager) {
    FormDriver form(manager);
    const ui::Message question{"Kestrion", "Do you want to proceed without adding any new members?",
                           Icon::Question, Buttons::YesNo};
    h_.dialogs.expect("frmTrpCatWiz", [&](QDialog& wizard) {
      FormDriver w(wizard);
      // Adding traps to an existing category starts at the criteria page, as its name and
      // description are already there.
      EXPECT_EQ(w.caption(), "Add Trap Detail");
      // (The trap description box, read-only, takes no keys at all.)
      for (const char* name : {"txtSource", "txtVarBinds"}) typeInto(w, name);
      w.choose("cboEnterprise", "cisco");
      // After No the page must still hold what was entered, which the checks on the enterprise and
      // the source confirm.
      h_.prompt.expect(question, Answer::No);
      w.click("cmdNextFinish");
      EXPECT_TRUE(wizard.isVisible());
      EXPECT_EQ(w.caption(), "Add Trap Detail");
      EXPECT_EQ(w.text("cboEnterprise"), "cisco");
      EXPECT_EQ(w.text("txtSource"), "ONeils");
      h_.prompt.expect(question, Answer::Yes);
      w.click("cmdNextFinish");
      EXPECT_FALSE(wizard.isVisible());
    });
    form.click("cmdAddEvtDet");
    // The one definition from the start. The criteria filled in above were never added, so Yes has
    // staged nothing.
    EXPECT_EQ(form.control<QTreeWidget>("lvEvtDetails").topLevelItemCount(), 1);
    h_.dialogs.expect("frmTrpCatWiz", [&](QDialog& wizard) {
      FormDriver w(wizard);
      for (const char* name : {"txtCatName", "txtCatDescription"}) typeInto(w, name);
      w.click("cmdCancel");
    });
    form.click("cmdCreateEvtGrp");
    form.click("cmdOK");
  });
  OpenCategoryManager(h_.services(), db(), *caches_, nullptr, [&] { ++refreshes; });
  // OK with nothing staged still closes the window, but the modified flag was never set, so there
  // is no reload and no refresh.
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(ReadCategory(db(), "Routers")->definitions.size(), 1u);
}

QAction& Action(QWidget& form, const char* name) {
  auto* action = form.findChild<QAction*>(name);
  // A function that returns a reference cannot use ASSERT, which returns void; throwing ends the
  // case instead of going on with a null action.
  if (!action) throw std::logic_error(std::string("no action ") + name);
  return *action;
}

// The context menus act on the selected node or row, never on the one under the pointer: a
// right press moves nothing and a right double-click opens nothing. Over empty space a menu
// offers only "New". A left double-click edits.
TEST_P(CategoryWindowsTest, ContextMenusActOnTheSelection) {
  ASSERT_EQ(
      CreateTrapCategory(db(), "Alpha", "", 0,
                         {{.genericTrap = 2, .severity = 3}, {.genericTrap = 3, .severity = 4}}),
      CreateResult::Created);
  ASSERT_EQ(CreateTrapCategory(db(), "Beta", "", 0, {}), CreateResult::Created);
  h_.dialogs.expect("frmCategories", [this](QDialog& manager) {
    FormDriver form(manager);
    auto& tree = form.control<QTreeWidget>("tvEvtGrps");
    auto& list = form.control<QTreeWidget>("lvEvtDetails");
    // Both points lie on items that are not selected, so a menu acting on the item under the
    // pointer would be told apart from one acting on the selection.
    const QPoint beta = tree.visualItemRect(tree.topLevelItem(1)).center();
    const QPoint secondRow = list.visualItemRect(list.topLevelItem(1)).center();
    auto* treeMenu = manager.findChild<QMenu*>("mnuPopEvtGrp");
    auto* listMenu = manager.findChild<QMenu*>("mnuPopEvtDet");
    ASSERT_TRUE(treeMenu && listMenu);
    // Returns the enabled states in the order of the names, so a whole menu is compared in one
    // expectation.
    auto enabled = [&](std::vector<const char*> names) {
      std::vector<bool> states;
      for (const char* name : names) states.push_back(Action(manager, name).isEnabled());
      return states;
    };

    // One right press and one right double-click on Beta. No wizard is expected here, so an opened
    // one would fail the case.
    form.clickAt("tvEvtGrps", beta, Qt::RightButton);
    form.clickAt("tvEvtGrps", beta, Qt::RightButton, 2);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
    EXPECT_EQ(form.text("lblTitle1"), "Alpha");
    form.contextMenuAt("tvEvtGrps", beta);
    EXPECT_TRUE(treeMenu->isVisible());
    EXPECT_EQ(enabled({"mnuPopNewEvtGrp", "mnuPopEditEvtGrp", "mnuPopRemEvtGrp"}),
              (std::vector<bool>{true, true, true}));
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      EXPECT_EQ(FormDriver(wizard).caption(), "Edit Category");
      EXPECT_EQ(FormDriver(wizard).text("txtCatName"), "Alpha");
    });
    Action(manager, "mnuPopEditEvtGrp").trigger();
    // The question names Alpha although the menu was opened over Beta. No leaves the category in
    // place for the steps that follow.
    h_.prompt.expect({"Kestrion", "Do you want to remove the selected Category - 'Alpha'?",
                      Icon::Question, Buttons::YesNo},
                     Answer::No);
    Action(manager, "mnuPopRemEvtGrp").trigger();
    treeMenu->hide();
    // Five pixels above the bottom of the list lies well below its two nodes, so no item is under
    // the pointer. Edit and remove are off even though Alpha is still selected.
    form.contextMenuAt("tvEvtGrps", QPoint(5, tree.viewport()->height() - 5));
    EXPECT_EQ(enabled({"mnuPopNewEvtGrp", "mnuPopEditEvtGrp", "mnuPopRemEvtGrp"}),
              (std::vector<bool>{true, false, false}));
    treeMenu->hide();

    form.clickAt("lvEvtDetails", secondRow, Qt::RightButton);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
    form.contextMenuAt("lvEvtDetails", secondRow);
    EXPECT_TRUE(listMenu->isVisible());
    EXPECT_EQ(enabled({"mnuPopNewEvtDet", "mnuPopEditEvtDet", "mnuPopRemEvtDet"}),
              (std::vector<bool>{true, true, true}));
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      EXPECT_EQ(FormDriver(wizard).caption(), "Edit Trap Detail");
      // linkDown belongs to the selected first row; the row under the pointer holds generic trap 3
      // and would show another name.
      EXPECT_EQ(FormDriver(wizard).text("cboGeneric"), "linkDown");
    });
    Action(manager, "mnuPopEditEvtDet").trigger();
    h_.prompt.expect({"Kestrion", "Are you sure you want to remove selected Trap Detail?",
                      Icon::Question, Buttons::YesNo},
                     Answer::No);
    Action(manager, "mnuPopRemEvtDet").trigger();
    // New on the list's menu adds a definition to the selected category, so the wizard opens at
    // the criteria.
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      EXPECT_EQ(FormDriver(wizard).caption(), "Add Trap Detail");
    });
    Action(manager, "mnuPopNewEvtDet").trigger();
    listMenu->hide();
    form.contextMenuAt("lvEvtDetails", QPoint(5, list.viewport()->height() - 5));
    EXPECT_EQ(enabled({"mnuPopNewEvtDet", "mnuPopEditEvtDet", "mnuPopRemEvtDet"}),
              (std::vector<bool>{true, false, false}));
    listMenu->hide();

    // A left double-click on a node edits that node.
    h_.dialogs.expect("frmTrpCatWiz", [](QDialog& wizard) {
      EXPECT_EQ(FormDriver(wizard).text("txtCatName"), "Beta");
    });
    // A left press does select, so by the time the double-click opens the wizard Beta is the
    // selected category, unlike after the right clicks above.
    form.clickAt("tvEvtGrps", beta, Qt::LeftButton, 2);
    // The answers above staged nothing, so Cancel closes without its question; no prompt is
    // scripted for it.
    form.click("cmdCancel");
  });
  OpenCategoryManager(h_.services(), db(), *caches_, nullptr, [] {});
}

// Every column of the definitions shows its heading and its texts whole, the last one
// (Severity) too: in the font the window has once shown (the desktop's, which a window gets
// only then, after its lists were filled), and wherever the split stands; the last column takes
// what the others leave of the list.
TEST_P(CategoryWindowsTest, TheDefinitionColumnsShowTheirTexts) {
  // The texts are uneven on purpose: one row fills the source and variables columns, the others
  // leave them empty, so a column's width must come from its widest row or its heading.
  ASSERT_EQ(CreateTrapCategory(db(), "Links", "Link changes", 0,
                               {{.sourceAgent = "core-router-7",
                                 .genericTrap = 2,
                                 .severity = 2,
                                 .eventDescription = "ifDescr=ge-0/1"},
                                {.genericTrap = 3, .severity = 5},
                                {.genericTrap = 3, .severity = 4}}),
            CreateResult::Created);
  // Built directly rather than through the dialog runner, so the window stays open while the test
  // resizes it.
  FrmCategories manager(h_.services(), db(), *caches_, [] {});
  QFont font = manager.font();
  // A larger font stands in for the one a desktop would give: a 10 point font becomes 14, and
  // widths measured for the smaller one would cut the texts.
  font.setPointSizeF(font.pointSizeF() * 1.4);
  manager.setFont(font);
  manager.show();
  auto& list = FormDriver(manager).control<QTreeWidget>("lvEvtDetails");
  ASSERT_EQ(list.topLevelItemCount(), 3);
  EXPECT_EQ(list.topLevelItem(1)->text(5).toStdString(), "Critical");
  auto textsShow = [&](const std::string& where) {
    SCOPED_TRACE(where);
    // Lets pending layout and resize events run first; otherwise the widths read below could be
    // those from before the split moved.
    QApplication::processEvents();
    int used = 0;
    for (int column = 0; column < list.columnCount(); ++column) {
      SCOPED_TRACE(column);
      const int width = list.header()->sectionSize(column);
      // QTreeView makes this method protected while the base class has it public. The call is
      // virtual, so the tree's own measure is still the one used.
      EXPECT_GE(width, static_cast<QAbstractItemView&>(list).sizeHintForColumn(column));
      EXPECT_GE(width, list.header()->sectionSizeHint(column));
      used += width;
    }
    // The columns together must cover the visible width. They may exceed it, in which case the
    // list scrolls sideways.
    EXPECT_GE(used, list.viewport()->width());
  };
  textsShow("as shown");
  auto& splitter = FormDriver(manager).control<QSplitter>("imgSplitter");
  const int both = splitter.sizes()[0] + splitter.sizes()[1];
  // Moves the split in steps of 40 pixels and keeps about 100 on either side. With 700 pixels in
  // all, the left part runs from 100 to 580.
  for (int left = 100; left < both - 100; left += 40) {
    splitter.setSizes({left, both - left});
    textsShow("split at " + std::to_string(left));
  }
  manager.reject();
}

// The split between the tree and the list: 1560 twips at first; a drag stops its band 500
// twips from either end, and the split settles 1500 twips from it.
TEST_P(CategoryWindowsTest, TheSplitterKeepsItsLimits) {
  h_.dialogs.expect("frmCategories", [](QDialog& manager) {
    FormDriver form(manager);
    auto& splitter = form.control<QSplitter>("imgSplitter");
    // A twip is 1/1440 inch, so at 96 dots per inch a pixel is 15 twips: 1560 twips are 104
    // pixels, and the tolerance of 15 allows one pixel of rounding.
    auto twips = [&](int pixels) { return ui::PixelsToTwipsX(splitter, pixels); };
    EXPECT_NEAR(twips(splitter.sizes()[0]), 1560, 15);
    // The band exists only during a drag, so it is checked in the callback, before the button is
    // released.
    form.dragSplitter("imgSplitter", 0, [&] {
      auto* band = splitter.findChild<QRubberBand*>();
      ASSERT_NE(band, nullptr);
      EXPECT_NEAR(twips(band->geometry().center().x()), 500, 60);
    });
    // The drag went to the far left, yet the released split stands at 1500 twips, further in than
    // the band's own limit of 500.
    EXPECT_NEAR(twips(splitter.sizes()[0]), 1500, 15);
    form.dragSplitter("imgSplitter", splitter.width());
    // The same limit at the other end, measured on the list's side of the split.
    EXPECT_NEAR(twips(splitter.sizes()[1]), 1500, 15);
    form.click("cmdCancel");
  });
  OpenCategoryManager(h_.services(), db(), *caches_, nullptr, [] {});
}

// Takes three categories through the real exchange library and back: export to one file,
// comparison with the stored sample, deletion from the database, import, and comparison with what
// was there before.
TEST_P(CategoryWindowsTest, ThreeCategoriesExportToOneFileAndImportBack) {
  cvd::testing::TempDir files;
  cvd::testing::ScopedEnv machine("CVD_ROOT", (files.path() / "machine").string());
  // The apostrophe in the second name has to survive the SQL statements, the file and the import.
  const std::vector<std::string> names{"Routers", "O'Brien's printers", "Links"};
  // The second definition fills every field that the other cases leave at its default, so a field
  // lost on the way shows up.
  ASSERT_EQ(CreateTrapCategory(db(), names[0], "Core routers", 3,
                               {{.genericTrap = 2, .severity = 3},
                                {.sourceAgent = "router1",
                                 .enterpriseOid = kCisco,
                                 .genericTrap = 6,
                                 .specificTrap = 5,
                                 .severity = 5,
                                 .eventDescription = "config"}}),
            CreateResult::Created);
  ASSERT_EQ(CreateTrapCategory(db(), names[1], "Printers", 1, {{.genericTrap = 0, .severity = 1}}),
            CreateResult::Created);
  ASSERT_EQ(CreateTrapCategory(db(), names[2], "", 0, {{.genericTrap = 3, .severity = 4}}),
            CreateResult::Created);
  std::vector<CategoryRecord> before;
  // Read before the export, because the categories are deleted later and these copies are then
  // what is left to compare with.
  for (const auto& name : names) before.push_back(*ReadCategory(db(), name));

  const fs::path file = files.path() / "three.cvdcat";
  // The library keeps its connection to the data source for as long as it is loaded: each case
  // loads a copy of its own, so a case on one engine never meets the last case's connection.
  const fs::path libraryCopy = files.path() / "libcvdExIm.so";
  fs::copy_file(CVD_EXIM_LIBRARY, libraryCopy);
  // The last argument stands in for the file dialog and answers with the path at once.
  FrmCatExIm window(db(), h_.prompt, LibraryExport(libraryCopy.string()),
                    [&](QWidget&) { return std::optional<std::string>(file.string()); });
  FormDriver form(window);
  EXPECT_EQ(form.caption(), "Export Categories");
  auto& list = form.control<QTreeWidget>("lstCat");
  ASSERT_EQ(list.topLevelItemCount(), 3);
  // The window opens with one category selected; selecting the rest is left to the user, here done
  // by selectAll.
  EXPECT_EQ(list.selectedItems().size(), 1);
  Shot(window, "");
  list.selectAll();
  // A single box is expected for the whole export, not one for each category.
  h_.prompt.expect(
      {"Kestrion", "Successfully exported the selected Category / Categories.", Icon::Information});
  form.click("cmdExport");
  // Compared byte for byte, so a change in the order of categories, in the line ends or in the
  // format fails here.
  EXPECT_EQ(ReadAll(file), ReadAll(fs::path(CVD_GOLDEN_DIR) / "three_categories.cvdcat"));

  // Gone from the database, then imported from the file.
  for (const auto& name : names) DeleteCategory(db(), name);
  // Import has no window here, so the test calls the library itself. RTLD_NOW resolves its symbols
  // at once, and a missing one fails at this line with the reason from dlerror.
  void* library = dlopen(libraryCopy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // dlsym gives an untyped pointer, so the signature written here must match the library's
  // function; the compiler cannot check it.
  auto import = reinterpret_cast<int (*)(ExImRequest*)>(dlsym(library, "cvdExImImport"));
  ASSERT_NE(import, nullptr);
  std::string path = file.string();
  // The request holds plain pointers to buffers that belong to the caller. They must outlive the
  // call, and the message buffer must have room for the library's text.
  std::vector<char> name(256, '\0'), message(512, '\0');
  ExImRequest request{name.data(), path.data(), message.data()};
  EXPECT_EQ(import(&request), exim::kExImDone) << message.data();
  // One import call has to bring back all three categories. Only the definitions themselves are
  // compared and not their trapTableId, as the rows are inserted anew.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto after = ReadCategory(db(), names[i]);
    ASSERT_TRUE(after) << names[i];
    EXPECT_EQ(after->description, before[i].description);
    ASSERT_EQ(after->definitions.size(), before[i].definitions.size());
    for (std::size_t d = 0; d < after->definitions.size(); ++d)
      EXPECT_EQ(after->definitions[d].definition, before[i].definitions[d].definition);
  }
}

TEST_P(CategoryWindowsTest, ACancelledFileDialogExportsNothing) {
  ASSERT_EQ(CreateTrapCategory(db(), "Routers", "", 0, {}), CreateResult::Created);
  int calls = 0;
  FrmCatExIm window(
      db(), h_.prompt,
      [&](ExImRequest*) {
        ++calls;
        return 0;
      },
      [](QWidget&) { return std::optional<std::string>(); });
  FormDriver(window).click("cmdExport");
  EXPECT_EQ(calls, 0);

  // A library that refuses the second category stops there with its message.
  ASSERT_EQ(CreateTrapCategory(db(), "Printers", "", 0, {}), CreateResult::Created);
  ASSERT_EQ(CreateTrapCategory(db(), "Links", "", 0, {}), CreateResult::Created);
  std::vector<std::string> exported;
  FrmCatExIm failing(
      db(), h_.prompt,
      [&](ExImRequest* request) {
        exported.emplace_back(request->catName);
        // The first call returns 0 and the export goes on; at the second the list holds two names,
        // so the call refuses. A third call would add Links to the list.
        if (exported.size() < 2) return 0;
        // Writes into the window's own buffer, which must therefore hold at least 512 characters;
        // the box expected below shows this text.
        std::snprintf(request->message, 512, "Failed to open the file for writing.");
        return exim::kExImCannotWrite;
      },
      [](QWidget&) { return std::optional<std::string>("/tmp/x.cvdcat"); });
  failing.findChild<QTreeWidget*>("lstCat")->selectAll();
  h_.prompt.expect({"Kestrion", "Failed to open the file for writing.", Icon::Critical});
  FormDriver(failing).click("cmdExport");
  // Links is missing because the loop ended at Printers, and the scripted error is the only box
  // shown.
  EXPECT_EQ(exported, (std::vector<std::string>{"Routers", "Printers"}));
}

// Export is offered only while a category is selected: with none, it would say it exported and
// write nothing.
TEST_P(CategoryWindowsTest, ExportWaitsForASelectedCategory) {
  FrmCatExIm empty(
      db(), h_.prompt, [](ExImRequest*) { return 0; },
      [](QWidget&) { return std::optional<std::string>(); });
  // Without categories nothing can be selected, so the button is off from the start.
  EXPECT_FALSE(FormDriver(empty).control<QWidget>("cmdExport").isEnabled());

  ASSERT_EQ(CreateTrapCategory(db(), "Routers", "", 0, {}), CreateResult::Created);
  ASSERT_EQ(CreateTrapCategory(db(), "Links", "", 0, {}), CreateResult::Created);
  FrmCatExIm window(
      db(), h_.prompt, [](ExImRequest*) { return 0; },
      [](QWidget&) { return std::optional<std::string>(); });
  FormDriver form(window);
  auto& list = form.control<QTreeWidget>("lstCat");
  auto& exportButton = form.control<QWidget>("cmdExport");
  // Filling the list selects an entry, so the button is on before the user has clicked anything.
  EXPECT_TRUE(exportButton.isEnabled());
  list.clearSelection();
  EXPECT_FALSE(exportButton.isEnabled());
  // Selecting any entry turns the button on again, so it follows the selection both ways and not
  // just when the window opens.
  list.topLevelItem(1)->setSelected(true);
  EXPECT_TRUE(exportButton.isEnabled());
}

// An export that fails outside the library's own refusals (here the library cannot be found):
// the whole command ends with the console's message and the error's text.
TEST_P(CategoryWindowsTest, AnExportThatCannotRunSaysSo) {
  ASSERT_EQ(CreateTrapCategory(db(), "Routers", "", 0, {}), CreateResult::Created);
  cvd::testing::TempDir files;
  // The path leads to no library, so the export function throws before a category is handed over.
  FrmCatExIm window(db(), h_.prompt, LibraryExport("/nonexistent/libcvdExIm.so"),
                    [&](QWidget&) { return std::optional<std::string>(files / "x.cvdcat"); });
  // The box joins the console's own sentences and the error's text after "Description:", with
  // carriage returns as line breaks.
  h_.prompt.expect({"Kestrion",
                    "Failed to export the selected category / categories.\rIf the problem "
                    "persists, please contact your support representative.\r\rDescription: "
                    "cvdExImExport of /nonexistent/libcvdExIm.so cannot be found.",
                    Icon::Critical});
  FormDriver(window).click("cmdExport");
  // No file may be left at the chosen path after an export that never ran.
  EXPECT_FALSE(fs::exists(files / "x.cvdcat"));
}

// TEST_P only defines the cases; this line creates them for the database engines, and without it
// none of them would run.
CVD_DB_TEST_ON_ALL_ENGINES(CategoryWindowsTest);

}  // namespace
}  // namespace cvd::categories
