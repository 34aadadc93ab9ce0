// The support centre's windows: the main window, the about box and a walk through every step
// of the wizard as a user clicks it, with a picture of each; a Save that cannot write keeps
// the summary open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <fstream>

#include "suite/common/frm_splash.h"
#include "suite/support/frm_about.h"
#include "suite/support/frm_cvd_support.h"
#include "suite/support/wizard_dialogs.h"
#include "testsupport/temp_dir.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::support {
namespace {

using ui::Icon;
using ui::testing::FormDriver;
using ui::testing::SaveScreenshot;

constexpr const char* kProgram = "cvdSupport";

// Reports each mail as handed to the composer, so E-mail always succeeds in these tests.
class RecordingMailer : public ReportMailer {
 public:
  MailOutcome send(const MailReport& report) override {
    sent.push_back(report);
    MailOutcome composed;
    composed.route = MailOutcome::Route::Composer;
    return composed;
  }
  std::vector<MailReport> sent;
};

// Each test builds its windows on context_, which ties the wizard's state to doubles for prompts,
// dialogs, launcher and mailer, so no test waits for a real user.
class SupportWindowsTest : public ::testing::Test {
 protected:
  // Runs after the members are initialized: context_ already has the path of a folder that is
  // still empty. Both files have to be in place before a test builds its window, which needs the
  // start page and the version of cvdSupport.
  SupportWindowsTest() {
    std::filesystem::copy_file(START_PAGE, program_.path() / kStartPage);
    std::filesystem::copy_file(TEST_PROGRAM, program_.path() / "cvdSupport");
  }

  cvd::testing::TempDir program_;
  ui::testing::WindowHarness h_;
  WizardState state_;
  SystemFacts facts_;
  RecordingMailer mailer_;
  // What the save dialog answers. Left empty, it counts as a cancelled dialog.
  std::filesystem::path saveAs_;
  // The lambda reads saveAs_ only when it is called, so a test may set the path after the context,
  // or even the window, has been built.
  SupportContext context_{
      state_,  h_.registry.registry(), h_.services(),   facts_,
      mailer_, "support@example.org",  program_.path(), [this](QWidget*) { return saveAs_; }};
};

// A clock that, at each pause, notes whether the splash window stands and is drawn.
class SplashWatch : public ui::Clock {
 public:
  std::chrono::system_clock::time_point now() const override { return {}; }
  // Returns at once and only adds up the time asked for, so the test sees the length of the pauses
  // without waiting for them.
  void sleep(std::chrono::milliseconds duration) override {
    slept += duration;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->objectName() == "frmSplash" && window->isVisible()) {
        ++seen;
        splash = window;
        // One picture is enough, so it is taken at the first pause that finds the splash.
        if (seen == 1) SaveScreenshot(*window, kProgram);
      }
  }
  std::chrono::milliseconds slept{0};
  int seen = 0;
  QWidget* splash = nullptr;
};

// The splash stands while the main window loads, about a second in five pauses, and is gone
// once the window is there; it has no caption, no controls and no web engine behind it.
TEST_F(SupportWindowsTest, TheSplashStandsWhileTheWindowLoads) {
  SplashWatch watch;
  // Same as context_ but for the clock, which has to be in place before the window is built,
  // because the pauses happen in its constructor.
  SupportContext context{state_,
                         h_.registry.registry(),
                         {h_.prompt, h_.dialogs, h_.timers, watch, h_.launcher},
                         facts_,
                         mailer_,
                         "support@example.org",
                         program_.path(),
                         [](QWidget*) { return std::filesystem::path(); }};
  {
    FrmCvdSupport window(context);
    // Checked right after construction, without show() or an event loop: five pauses that make up
    // 1000 ms, each with the splash visible.
    EXPECT_EQ(watch.seen, 5);
    EXPECT_EQ(watch.slept, std::chrono::milliseconds(1000));
    // The main window is still alive here, so the splash must have gone by itself. A hidden one
    // that is yet to be deleted is allowed.
    for (QWidget* top : QApplication::topLevelWidgets())
      EXPECT_FALSE(top->objectName() == "frmSplash" && top->isVisible());
  }
  // The splash above is gone by now, so its looks are checked on one built directly.
  suite::FrmSplash splash(QPixmap(":/suite/support/splash.png"), "Support Center");
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash.windowTitle().isEmpty());
  EXPECT_TRUE(splash.findChildren<QAbstractButton*>().empty());
  // A QPixmap whose resource is not found is null rather than an error, so this also shows that
  // the picture is built in.
  EXPECT_FALSE(splash.findChild<QLabel*>("picSplash")->pixmap().isNull());
  EXPECT_EQ(FormDriver(splash).text("picSubtitle"), "Support Center");
}

TEST_F(SupportWindowsTest, MainWindowAndAboutBox) {
  FrmCvdSupport window(context_);
  window.resize(720, 520);
  window.show();
  FormDriver form(window);
  EXPECT_EQ(form.caption(), "Welcome to Corvida Support Center");
  EXPECT_EQ(window.findChild<QAction*>("Start")->text(), "Report Problem  ");
  // findChild goes by the exact object name and gives null for any other, so the spelling here has
  // to match the window's.
  EXPECT_EQ(window.findChild<QMenu*>("mnuOptoins")->title(), "&Options");
  auto& browser = form.control<QTextBrowser>("brwWebBrowser");
  EXPECT_TRUE(browser.toPlainText().contains("Report Problem"))
      << browser.toPlainText().toStdString();
  SaveScreenshot(window, kProgram);

  // The support site goes to the desktop's browser; an opener that finds none is said, with
  // what to install.
  emit browser.anchorClicked(QUrl("http://www.halcyra.com/support"));
  // The signal is emitted directly in place of a mouse click, and the launcher only records the
  // command. ASSERT stops the test before launches()[0] is read from an empty list.
  ASSERT_EQ(h_.launcher.launches().size(), 1u);
  EXPECT_EQ(h_.launcher.launches()[0].argv,
            (std::vector<std::string>{"xdg-open", "http://www.halcyra.com/support"}));
  // From here on xdg-open ends with the status for "no handler", the 3 named in the box below. The
  // box is expected before the second click because it appears during the signal.
  h_.launcher.exitWith("xdg-open", ui::kNoHandlerExit);
  h_.prompt.expect({"Corvida Support Center",
                    "Could not open 'http://www.halcyra.com/support'.\rThe program 'xdg-open' "
                    "found no program to open it with (exit status 3). Please install a web "
                    "browser (Debian package firefox-esr, for one).",
                    Icon::Warning});
  emit browser.anchorClicked(QUrl("http://www.halcyra.com/support"));
  h_.prompt.verify();

  // The about box names the program's own version.
  h_.dialogs.expect("frmAbout", [](QDialog& about) {
    FormDriver box(about);
    EXPECT_EQ(box.text("lblTitle"), "Corvida Support Center");
    EXPECT_EQ(box.text("lblVersion"), "Version 3.0.0.0");
    SaveScreenshot(about, kProgram);
    box.click("cmdOK");
  });
  // The handler above runs while the action is being triggered, so it has to be queued first, and
  // it closes the box itself with cmdOK.
  window.findChild<QAction*>("mnuAbout")->trigger();
  h_.dialogs.verify();
}

TEST_F(SupportWindowsTest, BrowserScalesWithTheWindow) {
  FrmCvdSupport window(context_);
  window.show();
  // Taken after show() and before any resizing, as the measure for everything below.
  QRect recorded = window.findChild<QTextBrowser*>("brwWebBrowser")->geometry();
  QSize size = window.frameGeometry().size();
  // Adding the window's own width doubles it, while the height stays the same. So x and width of
  // the browser should double and y and height should not move, give or take a pixel of rounding.
  window.resize(window.width() + size.width(), window.height());
  QRect doubled = window.findChild<QTextBrowser*>("brwWebBrowser")->geometry();
  EXPECT_NEAR(doubled.x(), 2 * recorded.x(), 1);
  EXPECT_NEAR(doubled.width(), 2 * recorded.width(), 1);
  EXPECT_NEAR(doubled.y(), recorded.y(), 1);
  EXPECT_NEAR(doubled.height(), recorded.height(), 1);
  window.resize(window.width() - size.width(), window.height());
  // Compared without tolerance: back at the old size the browser must be exactly where it was, so
  // rounding may not add up from one resize to the next.
  EXPECT_EQ(window.findChild<QTextBrowser*>("brwWebBrowser")->geometry(), recorded);
}

// One report from the product step to a saved file, with Back taken at every step on the way.
TEST_F(SupportWindowsTest, WizardFromProductToSavedReport) {
  // The event manager's key also supplies the version of the trap manager's Viewer, which the
  // summary shows as 6.1.
  ASSERT_TRUE(h_.registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                              "KxVersion", reg::Value::String("6.1")));
  FrmCvdSupport window(context_);
  window.show();
  cvd::testing::TempDir out;
  saveAs_ = out.path() / "report.txt";

  // The dialogs are only queued here. Nothing opens until the Start action at the end, which then
  // runs these handlers in this order, so a step added to the wizard needs its handler at the
  // right place.
  h_.dialogs.expect("frmProduct", [](QDialog& d) {
    FormDriver step(d);
    EXPECT_EQ(step.caption(), "Corvida Support Center");
    EXPECT_EQ(step.text("Frame1"), "Select Application");
    EXPECT_EQ(step.text("rdoTidemark"), "Tidemark? for Windows");
    // Next is disabled until a product is chosen, so the click on rdoTrap has to come before the
    // click on Command1.
    EXPECT_FALSE(step.control<QPushButton>("Command1").isEnabled());
    step.click("rdoTrap");
    SaveScreenshot(d, kProgram);
    step.click("Command1");
  });
  h_.dialogs.expect("frmComponents", [](QDialog& d) {
    FormDriver step(d);
    EXPECT_TRUE(step.control<QGroupBox>("Trapfrm").isVisible());
    EXPECT_FALSE(step.control<QGroupBox>("Frame1").isVisible());
    EXPECT_EQ(step.text("Trap(1)"), "Viewer");
    EXPECT_FALSE(step.control<QPushButton>("cmdNext").isEnabled());
    // This choice decides the product name and version that the summary shows later.
    step.click("Trap(1)");
    SaveScreenshot(d, kProgram);
    step.click("cmdNext");
  });
  h_.dialogs.expect("frmUserInfo", [](QDialog& d) {
    FormDriver step(d);
    EXPECT_EQ(step.items("cmbProblemSeverity"),
              (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(step.text("cmbProblemSeverity"), "Medium");
    step.type("txtUserName", "Ann Lee");
    step.type("txtUserEmail", "ann@example.org");
    step.choose("cmbProblemSeverity", "High");
    SaveScreenshot(d, kProgram);
    step.click("cmdNext");
  });
  h_.dialogs.expect("frmProductInfo", [](QDialog& d) {
    FormDriver step(d);
    EXPECT_EQ(step.text("frmProblemStmt"), "Statement of problem");
    step.type("txtProblemTitle", "Traps lost");
    d.findChild<QPlainTextEdit*>("txtProblemDescr")->setPlainText("No traps since noon");
    SaveScreenshot(d, kProgram);
    // Leaves without Next, so the title and description just typed are not stored.
    step.click("cmdBack");
  });
  // Back shows the details as stored.
  h_.dialogs.expect("frmUserInfo", [](QDialog& d) {
    FormDriver step(d);
    EXPECT_EQ(step.text("txtUserName"), "Ann Lee");
    EXPECT_EQ(step.text("cmbProblemSeverity"), "High");
    step.click("cmdNext");
  });
  h_.dialogs.expect("frmProductInfo", [](QDialog& d) {
    FormDriver step(d);
    // Empty again after Back, unlike the user's details, so both fields have to be filled in a
    // second time.
    EXPECT_EQ(step.text("txtProblemTitle"), "");
    step.type("txtProblemTitle", "Traps lost");
    d.findChild<QPlainTextEdit*>("txtProblemDescr")->setPlainText("No traps since noon");
    step.click("cmdNext");
  });
  h_.dialogs.expect("frmSummaryInfo", [&](QDialog& d) {
    FormDriver step(d);
    // The description "Kestrion  (Viewer) - v6.1" arrives in two parts: the name keeps its
    // trailing blank, and the version has lost the "- v".
    EXPECT_EQ(step.text("lblProdName"), "Kestrion  (Viewer) ");
    EXPECT_EQ(step.text("lblProdVersion"), "6.1");
    EXPECT_EQ(step.text("lblLogFilePath"), "None");
    // The memory differs between machines, so the label is compared with what facts_ gives here.
    EXPECT_EQ(step.text("lblTotalRamInfo"), facts_.getTotalRam());
    EXPECT_EQ(d.findChild<QListWidget*>("lstLogFileList")->item(0)->text(), "Nil");
    SaveScreenshot(d, kProgram);
    // Changed only in the summary, after the description was stored. The file has to contain this
    // text, not "No traps since noon".
    d.findChild<QPlainTextEdit*>("txtProblemDescr")->setPlainText("Edited");
    h_.prompt.expect({"Corvida Support Center",
                      "The problem report has been saved to 'report.txt' file. Please send an "
                      "E-mail attaching this file along with the Log Files."});
    step.click("cmdSave");
  });
  window.findChild<QAction*>("Start")->trigger();
  h_.dialogs.verify();
  h_.prompt.verify();
  std::ifstream saved(saveAs_, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Problem Description = Edited\r\n"), std::string::npos) << text;
  EXPECT_EQ(state_.report.gProblemTitle, "");
}

TEST_F(SupportWindowsTest, ASaveThatCannotWriteKeepsTheSummary) {
  // The report is filled in before the window is built, since the summary is opened directly here
  // and no earlier step has stored anything.
  state_.report.gSelectedProduct = "Others";
  state_.report.gProblemTitle = "Traps lost";
  saveAs_ = "/nonexistent-folder/report.txt";
  FrmSummaryInfo summary(context_);
  summary.show();
  h_.prompt.expect({"Corvida Support Center",
                    "The problem report could not be saved to '/nonexistent-folder/report.txt': "
                    "No such file or directory.",
                    Icon::Warning});
  FormDriver(summary).click("cmdSave");
  h_.prompt.verify();
  EXPECT_TRUE(summary.isVisible());
  // Step::None means that no step follows, and the failed Save has not changed that.
  EXPECT_EQ(summary.next(), Step::None);
  EXPECT_EQ(state_.report.gProblemTitle, "Traps lost");

  // E-mail then hands the report over and closes.
  FormDriver(summary).click("cmdEmail");
  ASSERT_EQ(mailer_.sent.size(), 1u);
  EXPECT_EQ(mailer_.sent[0].subject, "Traps lost");
  EXPECT_FALSE(summary.isVisible());
}

TEST_F(SupportWindowsTest, ComponentsForOthersTakeTheTypedName) {
  state_.APPLICATION_SELECTED = "Others";
  FrmComponents others(context_);
  others.show();
  FormDriver form(others);
  EXPECT_TRUE(form.control<QGroupBox>("Othersfrm").isVisible());
  EXPECT_FALSE(form.control<QPushButton>("cmdNext").isEnabled());
  // Others has no options to choose from; typing a name is what enables Next.
  form.type("Text1", "My App");
  EXPECT_TRUE(form.control<QPushButton>("cmdNext").isEnabled());
  // Has a name of its own because the walk through the wizard also takes a picture of the
  // components window, under kProgram.
  SaveScreenshot(others, "cvdSupport-others");
  form.click("cmdNext");
  EXPECT_EQ(others.next(), Step::User);
  EXPECT_EQ(state_.ApplicationName, "Others  (My App)");
}

}  // namespace
}  // namespace cvd::support
