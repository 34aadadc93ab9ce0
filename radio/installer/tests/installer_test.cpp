// The installer launcher: its title, the set-up programs its buttons start (recorded, and for
// real from a stand-in installation medium), the message for one that cannot start, and
// a screenshot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <fstream>

#include "platform/win32/win32_errors.h"
#include "radio/installer/frm_main.h"
#include "radio/installer/installer_logic.h"
#include "testsupport/shell_quote.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::radio {
namespace {

using ui::testing::FormDriver;
using ui::testing::WindowHarness;

TEST(InstallerTitleTest, NumbersInPlainDecimal) {
  EXPECT_EQ(InstallerTitle(3, 4, 3), "Zarn Orvel 3.4.3");
  // Zero and two-digit parts show that nothing is dropped or padded.
  EXPECT_EQ(InstallerTitle(10, 0, 12), "Zarn Orvel 10.0.12");
}

// Only the server's program is made to fail, so the client's start must pass without a message and
// the single expected prompt belongs to the second call.
TEST(InstallerLogicTest, ButtonsStartTheSetUpProgramsAndSayWhyOneCannotStart) {
  struct Case {
    long error;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {win32::kErrorFileNotFound,
       "it was not found. Start the installer from the top folder of the installation medium."},
      {win32::kErrorAccessDenied, "it is not allowed to run."},
      {win32::kErrorBadExeFormat, "it is not a program this computer can run."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new harness for each case keeps the recorded launches at two and leaves no failure set by
    // the case before.
    WindowHarness h;
    h.launcher.failWith(kServerSetup, c.error);
    h.prompt.expect({"Zarnox Installer", "Cannot start ./ZarnoxServer/Setup: " + c.reason,
                     ui::Icon::Critical, ui::Buttons::Ok});
    InstallerLogic logic(h.launcher, h.prompt);
    logic.startClientSetup();
    logic.startServerSetup();
    // The refused start is recorded as well, after the client's.
    ASSERT_EQ(h.launcher.launches().size(), 2u);
    EXPECT_EQ(h.launcher.launches()[0].argv, std::vector<std::string>{"./ZarnoxClient/Setup"});
    // Relative to the current folder, as on the medium.
    EXPECT_TRUE(h.launcher.launches()[0].workingDirectory.empty());
    h.prompt.verify();
  }
}

// An installation medium whose set-up programs note each start in a file.
class InstallerWindowTest : public ::testing::Test {
 protected:
  InstallerWindowTest() {
    for (const char* part : {"ZarnoxClient", "ZarnoxServer"}) {
      std::filesystem::create_directories(medium_ / part);
      const auto setup = medium_ / part / "Setup";
      // The temporary stream closes at the end of this statement, so the script is completely
      // written before anything can run it. The path is quoted because it becomes part of a shell
      // command.
      std::ofstream(setup) << "#!/bin/sh\necho " << part << " >> "
                           << cvd::testing::ShellQuote((medium_ / "started").string()) << "\n";
      // A newly written file has no execute permission, and the system refuses to run a script
      // without it.
      chmod(setup.c_str(), 0755);
    }
    // The current folder belongs to the whole process, so it is saved here before the move to the
    // medium, where the relative set-up paths resolve.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(medium_.path());
  }
  // The body runs before the members are destroyed, so the process has left the medium's folder by
  // the time medium_ goes. It also undoes a change of folder made inside a test.
  ~InstallerWindowTest() override { std::filesystem::current_path(previous_); }

  cvd::testing::TempDir medium_;
  std::filesystem::path previous_;
};

TEST_F(InstallerWindowTest, TwoClicksStartTwoSetUpProgramsAndDoneCloses) {
  ui::ProcessLauncher launcher;
  ui::testing::ScriptedPrompt prompt;
  FrmMain window(launcher, prompt);
  window.show();
  FormDriver form(window);
  EXPECT_EQ(form.caption(), "Zarnox Installer");
  EXPECT_EQ(form.text("Label1"), "Please select the application to install:");
  // Only the shape is checked, since the numbers come from the build's version macros.
  EXPECT_TRUE(QRegularExpression("^Zarn Orvel [0-9]+\\.[0-9]+\\.[0-9]+$")
                  .match(QString::fromStdString(form.text("Label2")))
                  .hasMatch())
      << form.text("Label2");
  EXPECT_EQ(form.text("Command3"), "Done");
  EXPECT_FALSE(form.control<QLabel>("imgBanner").pixmap().isNull());

  form.click("Command1");
  // The second click must start the program again: a button that worked only once would leave two
  // lines in the file instead of three.
  form.click("Command1");
  form.click("Command2");
  // The programs run detached, so a click can return before its script has written its line; the
  // test waits up to 30 seconds for all three.
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] { return cvd::testing::FinishedLines(medium_ / "started").size() == 3; },
      std::chrono::seconds(30)));
  auto lines = cvd::testing::FinishedLines(medium_ / "started");
  // Detached scripts may finish in any order, so the lines are sorted before they are compared.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"ZarnoxClient", "ZarnoxClient", "ZarnoxServer"}));
  EXPECT_TRUE(window.isVisible());

  form.click("Command3");
  EXPECT_FALSE(window.isVisible());
}

TEST_F(InstallerWindowTest, StartedElsewhereTheButtonsSaySoAndStayUsable) {
  // The scripts still exist on the medium, but from the root folder "./ZarnoxClient/Setup" leads
  // nowhere, so the real launcher reports a genuine failure.
  std::filesystem::current_path("/");
  ui::ProcessLauncher launcher;
  WindowHarness h;
  const std::string reason =
      ": it was not found. Start the installer from the top folder of the installation medium.";
  // Both messages are set up before the clicks that cause them, in click order.
  h.prompt.expect({"Zarnox Installer", "Cannot start ./ZarnoxClient/Setup" + reason,
                   ui::Icon::Critical, ui::Buttons::Ok});
  h.prompt.expect({"Zarnox Installer", "Cannot start ./ZarnoxServer/Setup" + reason,
                   ui::Icon::Critical, ui::Buttons::Ok});
  FrmMain window(launcher, h.prompt);
  window.show();
  FormDriver form(window);
  form.click("Command1");
  form.click("Command2");
  EXPECT_TRUE(form.control<QPushButton>("Command1").isEnabled());
  EXPECT_TRUE(window.isVisible());
}

TEST_F(InstallerWindowTest, ScreenshotForReview) {
  WindowHarness h;
  FrmMain window(h.launcher, h.prompt);
  window.show();
  // Lets the pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ui::testing::SaveScreenshot(window, "Zarnox_Installer").empty());
}

}  // namespace
}  // namespace cvd::radio
