// The program-side seams: real message boxes, Qt timers and the process launcher.
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <thread>

#include "platform/win32/win32_errors.h"
#include "testsupport/temp_dir.h"
#include "ui/widgets/services.h"

namespace cvd::ui {
namespace {

using namespace std::chrono_literals;

// Runs `check` on the box once it is up, then closes it with `button`.
void AnswerNextBox(std::function<void(QMessageBox&)> check, QMessageBox::StandardButton button) {
  QTimer::singleShot(0, [check, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box is up";
      return;
    }
    check(*box);
    box->button(button)->click();
  });
}

TEST(MessageBoxPromptTest, ShowsTitleIconTextAndButtonsAndReturnsTheAnswer) {
  MessageBoxPrompt prompt;
  AnswerNextBox(
      [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), "Kestrion");
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        // A carriage return in the program's text breaks the line on screen.
        EXPECT_EQ(box.text(), "First line.\n\nDo you want to continue?");
        EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
      },
      QMessageBox::No);
  EXPECT_EQ(prompt.show({"Kestrion", "First line.\r\rDo you want to continue?", Icon::Question,
                         Buttons::YesNo}),
            Answer::No);

  AnswerNextBox([](QMessageBox& box) { EXPECT_EQ(box.icon(), QMessageBox::Critical); },
                QMessageBox::Ok);
  EXPECT_EQ(prompt.show({"Kestrion", "Could not set purge frequency.", Icon::Critical}),
            Answer::Ok);
}

TEST(QtTimersTest, AnEnabledTimerFiresOnTheEventLoopAndAStoppedOneDoesNot) {
  QtTimers timers;
  auto timer = timers.create("tmrCheckTraps");
  int fired = 0;
  timer->onTimeout([&] { ++fired; });
  timer->setInterval(10ms);
  QElapsedTimer waited;
  waited.start();
  while (fired == 0 && waited.elapsed() < 200)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(fired, 0) << "fired while disabled";

  timer->setEnabled(true);
  waited.restart();
  while (fired < 2 && waited.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GE(fired, 2);

  timer->setEnabled(false);
  int atStop = fired;
  waited.restart();
  while (waited.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(fired, atStop);
}

TEST(ProcessLauncherTest, StartsFromAnArgumentVectorInTheGivenFolder) {
  cvd::testing::TempDir folder;
  ProcessLauncher launcher;
  pid_t pid = 0;
  // One argument with a blank and a quote: no shell splits or interprets it.
  ASSERT_EQ(launcher.startDetached({"/usr/bin/touch", "new 'file'"}, folder.path(), &pid), 0);
  EXPECT_GT(pid, 0);
  for (int i = 0; i < 500 && !std::filesystem::exists(folder / "new 'file'"); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(folder / "new 'file'"));

  EXPECT_EQ(launcher.startDetached({(folder / "oidscope").string()}, folder.path()),
            win32::kErrorFileNotFound);
}

}  // namespace
}  // namespace cvd::ui
