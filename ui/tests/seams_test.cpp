// The program-side seams: real message boxes, Qt timers and the process launcher.
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <thread>

#include "platform/win32/win32_errors.h"
#include "testsupport/temp_dir.h"
#include "ui/widgets/cursor.h"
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

// Boxes centre on the window that asks and stay above it: their parent is the window active
// when they are shown, unless the prompt was given one.
TEST(MessageBoxPromptTest, ABoxBelongsToTheActiveWindow) {
  QWidget window;
  window.setObjectName("frmMain");
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_EQ(QApplication::activeWindow(), &window);

  MessageBoxPrompt prompt;
  AnswerNextBox([&](QMessageBox& box) { EXPECT_EQ(box.parentWidget(), &window); }, QMessageBox::Ok);
  prompt.show({"Kestrion", "Could not set purge frequency.", Icon::Critical});

  // Closing a box hands activation back through the platform; here it is set again.
  QApplication::setActiveWindow(&window);
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr) << "no input box is up";
    EXPECT_EQ(box->parentWidget(), &window);
    box->reject();
  });
  EXPECT_EQ(prompt.input({"Kestrion", "Enter New Name: ", "Routers"}), std::nullopt);

  QWidget owner;
  MessageBoxPrompt owned(&owner);
  AnswerNextBox([&](QMessageBox& box) { EXPECT_EQ(box.parentWidget(), &owner); }, QMessageBox::Ok);
  owned.show({"Kestrion", "Saved.", Icon::Information});

  QApplication::setActiveWindow(nullptr);
  AnswerNextBox([](QMessageBox& box) { EXPECT_EQ(box.parentWidget(), nullptr); }, QMessageBox::Ok);
  prompt.show({"Kestrion", "Saved.", Icon::Information});
}

// A box asked from inside busy sections shows the normal pointer; the busy pointers come back
// after it, in their order.
TEST(MessageBoxPromptTest, ABoxIsNeverUnderTheHourglass) {
  BusyCursor outer;
  BusyCursor inner(Qt::BusyCursor);
  MessageBoxPrompt prompt;
  AnswerNextBox([](QMessageBox&) { EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); },
                QMessageBox::Yes);
  EXPECT_EQ(prompt.show({"Kestrion", "Save the changes?", Icon::Question, Buttons::YesNo}),
            Answer::Yes);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);

  QTimer::singleShot(0, [] {
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    if (auto* box = QApplication::activeModalWidget()) box->close();
  });
  prompt.input({"Kestrion", "Enter New Name: ", "Routers"});
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  QGuiApplication::restoreOverrideCursor();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);  // for `inner` to give back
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
