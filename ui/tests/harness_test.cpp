// The test harness must itself catch what it promises to catch: an unexpected box or
// dialog, a box or dialog that never came, a timer fired while stopped; and a window test
// leaves nothing behind in the temporary folder.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QDialog>
#include <QPushButton>
#include <filesystem>

#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "ui/testing/window_harness.h"

namespace cvd::ui::testing {
namespace {

// Drives each double directly, both as a window would use it and in ways that should fail the
// test. The doubles report misuse as non-fatal GoogleTest failures, and EXPECT_NONFATAL_FAILURE
// catches these, so a case passes only when the double complains with the given words. Each test
// builds its own doubles, so scripts and counts do not carry over; this question is shared but
// constant. The last test starts this same program again as a child process to look at what a
// dialog test leaves on disk.
const Message kQuestion{"Kestrion", "Do you want to continue?", Icon::Question, Buttons::YesNo};

TEST(ScriptedPromptTest, AnswersTheExpectedBoxesInOrder) {
  ScriptedPrompt prompt;
  prompt.expect(kQuestion, Answer::Yes);
  prompt.expectInput({"Kestrion", "Enter New Name: ", "All Traps "}, "Routers");
  // An empty answer stands for an input box the user cancelled.
  prompt.expectInput({"Kestrion", "Enter New Name: ", "Routers"}, std::nullopt);
  EXPECT_EQ(prompt.show(kQuestion), Answer::Yes);
  EXPECT_EQ(prompt.input({"Kestrion", "Enter New Name: ", "All Traps "}), "Routers");
  EXPECT_EQ(prompt.input({"Kestrion", "Enter New Name: ", "Routers"}), std::nullopt);
  // Message boxes and input boxes are counted together: one and two make 3.
  EXPECT_EQ(prompt.shown().size(), 3u);
}

TEST(ScriptedPromptTest, FailsOnABoxThatDiffersInAnyPart) {
  struct Case {
    const char* what;
    Message shown;
  } cases[] = {
      {"title", {"Mib Compiler", kQuestion.text, kQuestion.icon, kQuestion.buttons}},
      {"text", {kQuestion.title, "Do you want to continue ?", kQuestion.icon, kQuestion.buttons}},
      {"icon", {kQuestion.title, kQuestion.text, Icon::Warning, kQuestion.buttons}},
      {"buttons", {kQuestion.title, kQuestion.text, kQuestion.icon, Buttons::OkCancel}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompt prompt;
    prompt.expect(kQuestion, Answer::Yes);
    // Starts as the scripted answer, so the check below fails unless show returns something else.
    Answer answer = Answer::Yes;
    EXPECT_NONFATAL_FAILURE(answer = prompt.show(c.shown), "unexpected message box");
    // The box was not the one the test meant to answer: the safe answer, never the scripted one.
    EXPECT_NE(answer, Answer::Yes);
    // A box that did not match does not use up the expectation, so verify still finds it waiting.
    EXPECT_NONFATAL_FAILURE(prompt.verify(), "expected box never shown");
  }
}

TEST(ScriptedPromptTest, FailsOnABoxNobodyExpectedAndOnOneThatNeverCame) {
  ScriptedPrompt prompt;
  EXPECT_NONFATAL_FAILURE(prompt.show({"Kestrion", "Saved.", Icon::Information}),
                          "unexpected message box");
  EXPECT_NONFATAL_FAILURE(prompt.input({"Kestrion", "Name", ""}), "unexpected input box");
  prompt.expect(kQuestion, Answer::No);
  // The report quotes the text of the waiting box, which tells the reader which one never came.
  EXPECT_NONFATAL_FAILURE(prompt.verify(), "Do you want to continue?");
  prompt.verify();  // forgotten once reported
}

// The dialog has no parent, so the caller owns it; the button belongs to the dialog and goes with
// it. Clicking the button accepts the dialog, which is how a script gets Accepted out of run.
QDialog* MakeDialog(const char* name) {
  auto* dialog = new QDialog;
  dialog->setObjectName(name);
  auto* ok = new QPushButton("&OK", dialog);
  ok->setObjectName("cmdOK");
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return dialog;
}

TEST(ScriptedDialogsTest, RunsTheScriptOnTheShownDialogAndReturnsItsResult) {
  std::unique_ptr<QDialog> config(MakeDialog("frmConfig")), about(MakeDialog("frmAbout"));
  ScriptedDialogs dialogs;
  bool wasVisible = false;
  // The script runs inside run, while the dialog is up, and its click is what ends the dialog.
  dialogs.expect("frmConfig", [&](QDialog& d) {
    wasVisible = d.isVisible();
    d.findChild<QPushButton*>("cmdOK")->click();
  });
  dialogs.expect("frmAbout", nullptr);  // left open: closed as by its close box
  EXPECT_EQ(dialogs.run(*config), QDialog::Accepted);
  EXPECT_TRUE(wasVisible);
  EXPECT_FALSE(config->isVisible());
  EXPECT_EQ(dialogs.run(*about), QDialog::Rejected);
  EXPECT_FALSE(about->isVisible());
}

TEST(ScriptedDialogsTest, FailsOnAnUnexpectedDialogAndOnOneNeverRun) {
  std::unique_ptr<QDialog> about(MakeDialog("frmAbout"));
  ScriptedDialogs dialogs;
  dialogs.expect("frmConfig", nullptr);
  // Starts as Accepted so that the Rejected below can only have come from run.
  int result = QDialog::Accepted;
  EXPECT_NONFATAL_FAILURE(result = dialogs.run(*about), "unexpected dialog frmAbout");
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_FALSE(about->isVisible());
  // Running another dialog leaves the expectation for frmConfig unmet.
  EXPECT_NONFATAL_FAILURE(dialogs.verify(), "never run: frmConfig");
}

TEST(ManualTimersTest, FiresOnlyRunningTimersOfTheName) {
  ManualTimers timers;
  int checks = 0, resolves = 0;
  auto check = timers.create("tmrCheckTraps");
  auto resolve = timers.create("tmrResolve");
  check->onTimeout([&] { ++checks; });
  resolve->onTimeout([&] { ++resolves; });
  // No test time passes for these intervals: fire calls the handler at once. A timer still needs
  // an interval above 0, besides being enabled, to count as running.
  check->setInterval(std::chrono::milliseconds(3000));
  resolve->setInterval(std::chrono::milliseconds(4000));
  EXPECT_FALSE(timers.isRunning("tmrCheckTraps"));
  // The timer has an interval but is not enabled yet, so firing it is an error and the handler is
  // not called; checks is 2 after the two later calls.
  EXPECT_NONFATAL_FAILURE(timers.fire("tmrCheckTraps"), "no running timer named tmrCheckTraps");

  check->setEnabled(true);
  timers.fire("tmrCheckTraps");
  timers.fire("tmrCheckTraps");
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(resolves, 0);

  check->setInterval(std::chrono::milliseconds(0));  // an interval of 0 stops a timer
  EXPECT_FALSE(timers.isRunning("tmrCheckTraps"));
  // find also returns a timer that is not running: tmrResolve was never enabled.
  EXPECT_EQ(timers.find("tmrResolve"), resolve.get());
}

// Both timers share a name, so one fire is meant for both. The first handler destroys the second
// timer during that call, and fire must notice this before it reaches the second, or it would use
// a deleted object. The count is therefore 1, not 2.
TEST(ManualTimersTest, AHandlerMayDestroyTimers) {
  ManualTimers timers;
  auto first = timers.create("tmrPoll");
  auto second = timers.create("tmrPoll");
  int fired = 0;
  for (auto* timer : {first.get(), second.get()}) {
    timer->setInterval(std::chrono::milliseconds(10));
    timer->setEnabled(true);
  }
  first->onTimeout([&] {
    ++fired;
    second.reset();  // the window that owned the other timer closed
  });
  second->onTimeout([&] { ++fired; });
  timers.fire("tmrPoll");
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(timers.find("tmrPoll"), first.get());
}

TEST(ManualClockTest, SleepingMovesTheClockWithoutWaiting) {
  ManualClock clock;
  auto start = clock.now();
  clock.sleep(std::chrono::milliseconds(2000));
  clock.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(2500));
  // Only sleep counts as slept: the clock moved 2000 + 500 = 2500 ms, of which 2000 were slept.
  EXPECT_EQ(clock.slept(), std::chrono::milliseconds(2000));
}

TEST(RecordingLauncherTest, RecordsEveryStartAndFailsWhereTold) {
  RecordingLauncher launcher;
  // The failure is tied to this program's path, so the start of cvdSupport still succeeds.
  launcher.failWith("/opt/kx/oidscope", win32::kErrorFileNotFound);
  pid_t pid = 0;
  EXPECT_EQ(launcher.startDetached({"/opt/kx/cvdSupport"}, "/opt/kx", &pid), win32::kErrorSuccess);
  EXPECT_GT(pid, 0);
  EXPECT_EQ(launcher.startDetached({"/opt/kx/oidscope"}, ""), win32::kErrorFileNotFound);
  // The failed start is recorded too, hence 2. The assertion stops the test here if the list is
  // shorter, before it is indexed.
  ASSERT_EQ(launcher.launches().size(), 2u);
  EXPECT_EQ(launcher.launches()[0].argv, std::vector<std::string>{"/opt/kx/cvdSupport"});
  EXPECT_EQ(launcher.launches()[0].workingDirectory, "/opt/kx");
}

TEST(TempRegistryTest, NamesItsFolderForProgramsTheTestStarts) {
  TempRegistry registry;
  // While the temporary registry exists, code that asks for the default root gets its folder.
  EXPECT_EQ(reg::Registry::DefaultRoot(), registry.root());
  ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra", "Version",
                           reg::Value::String("3")));
  EXPECT_EQ(registry.get(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra", "Version"),
            reg::Value::String("3"));
  EXPECT_EQ(registry.get(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra", "Missing"), std::nullopt);
}

// Qt wants a runtime folder (XDG_RUNTIME_DIR), which a test's caller does not pass on: a window
// test that shows dialogs, run in a temporary folder of this case's, leaves that folder empty
// and Qt has nothing to say about its runtime folder.
TEST(WindowTestProgramTest, LeavesNothingInTheTemporaryFolder) {
  cvd::testing::TempDir temporary;
  // Starts this same executable with the temporary folder as TMPDIR. The filter keeps the child to
  // one dialog test, so it does not run this test again and start further children; it must follow
  // that test's name if the name changes.
  auto run = cvd::testing::RunProgram(
      std::filesystem::read_symlink("/proc/self/exe").string(),
      {"--gtest_filter=ScriptedDialogsTest.RunsTheScriptOnTheShownDialogAndReturnsItsResult"},
      {{"TMPDIR", temporary.path().string()}});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // Qt puts this class name in its warnings about the runtime folder.
  EXPECT_EQ(run.err.find("QStandardPaths"), std::string::npos) << run.err;
  for (const auto& left : std::filesystem::directory_iterator(temporary.path()))
    ADD_FAILURE() << "left behind: " << left.path();
}

}  // namespace
}  // namespace cvd::ui::testing
