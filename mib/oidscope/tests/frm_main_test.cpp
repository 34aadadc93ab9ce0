// The MIB compiler window as a person works it, offscreen, on the real library and mosy in a
// program folder of its own: compile, save, start again, recompile, find, the splitters, the
// about box, and a picture of each view and dialog.
#include "mib/oidscope/frm_main.h"
#include "mib/oidscope/dialogs_logic.h"
#include "mib/oidscope/frm_about.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>

#include "mib/oidscope/tests/scope_fixture.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/twips.h"

namespace cvd::oidscope::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ui::testing::FormDriver;

const std::vector<std::string> kIfMibChain = {"SNMPv2-SMI", "SNMPv2-TC",      "SNMPv2-CONF",
                                              "SNMPv2-MIB", "IANAifType-MIB", "IF-MIB"};

class FrmMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ScopeFolder::Base("SNMPv2-SMI")))
      GTEST_SKIP() << "IETF base modules missing; run scripts/install-deps";
  }
  void TearDown() override {
    window.reset();
    library.reset();
    h.prompt.verify();
    h.dialogs.verify();
  }

  void open() {
    window.reset();
    library.reset();
    library = std::make_unique<BoundOidForge>(h.prompt, OIDFORGE_LIBRARY);
    window = std::make_unique<FrmMain>(h.services(), *library, folder.registry().registry(),
                                       folder.folder());
    window->start();
  }
  QAction& action(const char* name) { return *window->findChild<QAction*>(name); }
  QTreeView& list(const char* name) { return *window->findChild<QTreeView*>(name); }
  std::vector<std::string> column(const char* name, int col = 0) {
    QAbstractItemModel* model = list(name).model();
    std::vector<std::string> texts;
    for (int row = 0; row < model->rowCount(); ++row)
      texts.push_back(model->index(row, col).data().toString().toStdString());
    return texts;
  }
  std::string current(const char* name) {
    return list(name).currentIndex().data().toString().toStdString();
  }
  std::string status() { return window->statusBar()->currentMessage().toStdString(); }

  // File > New on the file, through the open-file dialog; Yes to the question given, then
  // the box `after` when given.
  void compile(const std::string& file, const Message& question,
               std::optional<Message> after = std::nullopt) {
    h.dialogs.expect("dlgCD", [file](QDialog& dialog) {
      auto& chooser = static_cast<QFileDialog&>(dialog);
      EXPECT_EQ(chooser.windowTitle(), "Open MIB file");
      EXPECT_TRUE(chooser.nameFilters().value(0).contains("*.mib"));
      EXPECT_EQ(chooser.nameFilters().value(1), "All files (*.*)");
      chooser.selectFile(QString::fromStdString(file));
      static_cast<QDialog&>(chooser).accept();  // as the Open button does
    });
    h.prompt.expect(question, Answer::Yes);
    if (after) h.prompt.expect(*after);
    action("New").trigger();
  }
  void compileNew(const std::string& file) { compile(file, ScopeFolder::Proceed(file)); }
  void find(int option, const std::string& text) {
    static const char* const kOptions[] = {"optModule", "optOid", "optId", "optTraps"};
    h.dialogs.expect("frmFind", [option, text](QDialog& dialog) {
      FormDriver form(dialog);
      form.click(kOptions[option - 1]);
      form.type("txtStr", text);
      form.click("cmdOk");
    });
    action("Find").trigger();
  }

  ScopeFolder folder;
  ui::testing::WindowHarness h;
  std::unique_ptr<BoundOidForge> library;
  std::unique_ptr<FrmMain> window;
};

TEST_F(FrmMainTest, CompileSaveStartAgainAndRecompileABrokenVersion) {
  open();
  EXPECT_EQ(window->windowTitle(), "DorIrevodoz");
  EXPECT_TRUE(column("lstModules").empty());
  EXPECT_EQ(status(), "Status: Ready");

  compileNew(ScopeFolder::Base("SNMPv2-SMI"));
  const std::string good = folder.write("scope.mib", kScopeMib);
  compileNew(good);
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  EXPECT_EQ(current("lstModules"), "CVD-SCOPE-MIB");
  EXPECT_EQ(FormDriver(*window).text("lblDetails"), "Details of CVD-SCOPE-MIB");
  EXPECT_THAT(column("lstDetails"), Contains("cvdScopeAlarm "));
  EXPECT_EQ(column("lstErrors").back(), "");

  h.prompt.expect(ScopeFolder::Restart(), Answer::No);
  action("Save").trigger();
  EXPECT_EQ(column("lstErrors").back(), " ");
  ASSERT_TRUE(fs::exists(folder.store()));
  const std::string saved = ScopeFolder::Read(folder.store());
  EXPECT_TRUE(window->close());  // nothing unsaved: no question

  open();
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  action("mnuViewTraps").trigger();
  EXPECT_THAT(column("lstModules"), ElementsAre("All Traps"));
  EXPECT_THAT(column("lstDetails"), ElementsAre("cvdScopeAlarm "));
  EXPECT_TRUE(action("mnuViewTraps").isChecked());
  EXPECT_FALSE(action("mnuViewMibs").isChecked());
  action("mnuViewMibs").trigger();

  // The broken version fails in the store's compiler: the module comes back.
  const std::string broken = folder.write("scope-broken.mib", kScopeMib);
  compile(broken, ScopeFolder::Recompile("CVD-SCOPE-MIB"),
          Message{"Mib Compiler", "Error during compilation. Please check the log.", Icon::None});
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  EXPECT_EQ(status(), "Status: Ready");

  h.prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
  h.prompt.expect(ScopeFolder::Restart(), Answer::No);
  EXPECT_TRUE(window->close());
  EXPECT_EQ(ScopeFolder::Read(folder.store()), saved);
  open();
  EXPECT_THAT(column("lstModules"), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
}

TEST_F(FrmMainTest, FindsByOidAndByMixedCaseIdentifierWithFindNext) {
  open();
  for (const std::string& module : kIfMibChain) compileNew(ScopeFolder::Base(module));

  find(kFindOid, "1.3.6.1.2.1.2.2.1.8");
  EXPECT_EQ(current("lstModules"), "IF-MIB");
  EXPECT_EQ(current("lstDetails"), "ifOperStatus ");
  EXPECT_EQ(status(), "Status: Ready");

  find(kFindId, "iFhCoUtM");
  EXPECT_EQ(current("lstDetails"), "ifHCOutMulticastPkts ");
  find(kFindId, "IfHcOuT");
  EXPECT_EQ(current("lstDetails"), "ifHCOutOctets ");
  action("mnuToolsFindNext").trigger();  // F3
  EXPECT_EQ(current("lstDetails"), "ifHCOutUcastPkts ");
  action("mnuToolsFindNext").trigger();
  EXPECT_EQ(current("lstDetails"), "ifHCOutMulticastPkts ");

  // A view change forgets the text: Find Next asks for one.
  action("mnuViewTraps").trigger();
  h.dialogs.expect("frmFind", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_FALSE(form.control<QWidget>("optId").isEnabled());
    EXPECT_TRUE(form.control<QWidget>("optTraps").isEnabled());
    form.type("txtStr", "LINKUP");
    form.click("cmdOk");
  });
  action("mnuToolsFindNext").trigger();
  EXPECT_EQ(current("lstDetails"), "linkUp ");
}

TEST_F(FrmMainTest, SplittersStopAtTheirLimits) {
  open();
  QApplication::processEvents();
  auto& across = *window->findChild<QSplitter*>("imgVSplit");
  auto& upright = *window->findChild<QSplitter*>("imgHSplit");
  auto twipsX = [&](int px) { return ui::PixelsToTwipsX(*window, px); };
  auto twipsY = [&](int px) { return ui::PixelsToTwipsY(*window, px); };

  // A small drag moves; a drag far past a limit leaves every list at least at its limit.
  struct Case {
    QSplitter* splitter;
    int by;
  } cases[] = {{&across, 20},   {&across, -2000},  {&across, 2000},
               {&upright, -20}, {&upright, -2000}, {&upright, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.splitter->objectName().toStdString() + " by " + std::to_string(c.by));
    QList<int> before = c.splitter->sizes();
    // The handle dragged by the mouse, `by` pixels down or right.
    const QPoint handle = c.splitter->handle(1)->geometry().center();
    FormDriver(*window).dragSplitter(
        c.splitter->objectName().toUtf8().constData(),
        (c.splitter->orientation() == Qt::Vertical ? handle.y() : handle.x()) + c.by);
    QList<int> after = c.splitter->sizes();
    if (std::abs(c.by) < 100) {
      EXPECT_EQ(after[0], before[0] + c.by);
    }
    EXPECT_GE(twipsX(across.sizes()[0]), kMinListWidth);
    EXPECT_GE(twipsX(across.sizes()[1]), kMinListWidth);
    EXPECT_GE(twipsY(upright.sizes()[0]), kMinModulesHeight);
    EXPECT_GE(twipsY(upright.sizes()[1]), kMinErrorsHeight);
    EXPECT_EQ(status(), "Status: Ready");
  }
}

TEST_F(FrmMainTest, AboutShowsTheTrapManagersVersion) {
  ASSERT_TRUE(folder.registry().set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                                    "KxVersion", reg::Value::String("4.2.7")));
  open();
  h.dialogs.expect("frmAbout", [this](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Mib Compiler");
    EXPECT_EQ(form.text("lblTitle"), "Mib Compiler");
    EXPECT_EQ(form.text("lblVersion"), "Version 4.2.7");
    EXPECT_EQ(status(), "Status: About");
    ui::testing::SaveScreenshot(dialog, "oidscope");
    h.prompt.expect({"Mib Compiler", kContactInfo, Icon::None});
    form.click("cmdConInfo");
    form.click("cmdOK");
  });
  action("mnuHelpAbout").trigger();
  EXPECT_EQ(status(), "Status: Ready");

  // The splash of the start, closed once the window showed.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() != "frmSplash") continue;
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(FormDriver(*top).text("lblVersion"), std::string("Version ") + kProgramVersion);
    ui::testing::SaveScreenshot(*top, "oidscope");
  }
}

// The date and time panels stand beside the status line and follow the clock when its timer
// fires; the status line keeps its own text.
TEST_F(FrmMainTest, TheStatusBarShowsTheDateAndTimeOfTheClock) {
  UtcZone utc;
  open();  // the harness's clock stands at 2026-01-01 00:00:00 UTC
  FormDriver form(*window);
  EXPECT_EQ(form.text("sbDate"), "01/01/2026");
  EXPECT_EQ(form.text("sbTime"), "00:00");
  EXPECT_TRUE(h.timers.isRunning("tmrStatusClock"));
  EXPECT_EQ(h.timers.find("tmrStatusClock")->interval(), std::chrono::milliseconds(1000));

  h.clock.advance(std::chrono::hours(25) + std::chrono::minutes(7));
  EXPECT_EQ(form.text("sbTime"), "00:00");  // nothing moves before the timer fires
  h.timers.fire("tmrStatusClock");
  EXPECT_EQ(form.text("sbDate"), "01/02/2026");
  EXPECT_EQ(form.text("sbTime"), "01:07");
  EXPECT_EQ(status(), "Status: Ready");
}

TEST_F(FrmMainTest, PicturesOfBothViewsWithIfMib) {
  open();
  for (const std::string& module : kIfMibChain) compileNew(ScopeFolder::Base(module));
  EXPECT_EQ(current("lstModules"), "IF-MIB");
  EXPECT_EQ(column("lstDetails").front(), "iso ");
  list("lstDetails").setCurrentIndex(list("lstDetails").model()->index(0, 0));
  list("lstDetails").scrollTo(list("lstDetails").model()->index(40, 0));
  EXPECT_FALSE(ui::testing::SaveScreenshot(*window, "oidscope").empty());

  // The properties of a node.
  QModelIndex ifIndex;
  for (int row = 0; row < list("lstDetails").model()->rowCount(); ++row) {
    QModelIndex index = list("lstDetails").model()->index(row, 0);
    if (index.data().toString() == "ifIndex ") ifIndex = index;
  }
  ASSERT_TRUE(ifIndex.isValid());
  list("lstDetails").setCurrentIndex(ifIndex);
  h.dialogs.expect("frmDetails", [](QDialog& dialog) {
    FormDriver form(dialog);
    EXPECT_EQ(form.caption(), "Details of node: ifIndex ");
    EXPECT_EQ(form.text("lblRegistration"), "Registration");
    EXPECT_EQ(form.text("lblTyp"), "integer ");
    EXPECT_FALSE(form.control<QWidget>("txtVar").isVisibleTo(&dialog));
    ui::testing::SaveScreenshot(dialog, "oidscope");
    form.click("cmdOk");
  });
  emit list("lstDetails").doubleClicked(ifIndex);

  action("mnuViewTraps").trigger();
  EXPECT_THAT(column("lstDetails"), Contains("linkDown "));
  EXPECT_THAT(column("lstDetails", 3), Contains(" (ifIndex, ifAdminStatus, ifOperStatus)"));
  list("lstDetails").setCurrentIndex(list("lstDetails").model()->index(0, 0));
  EXPECT_FALSE(ui::testing::SaveScreenshot(*window, "oidscope-traps").empty());

  h.dialogs.expect("frmFind", [](QDialog& dialog) {
    EXPECT_EQ(FormDriver(dialog).text("txtStr"), "");
    ui::testing::SaveScreenshot(dialog, "oidscope");
  });
  action("Find").trigger();

  // Unsaved compiles: the close asks, No drops them.
  h.prompt.expect(ScopeFolder::SaveAndExit(), Answer::No);
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(fs::exists(folder.store()));
}

}  // namespace
}  // namespace cvd::oidscope::testing
