// The program-side seams: real message boxes, Qt timers and the process launcher.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win32/win32_errors.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/desktop_opener.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/stub_opener.h"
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

  // While no window is active (a dialog has just closed), a box still opens over the
  // program's window; only a program with no window shown gets a box of its own.
  QApplication::setActiveWindow(nullptr);
  AnswerNextBox([&](QMessageBox& box) { EXPECT_EQ(box.parentWidget(), &window); }, QMessageBox::Ok);
  prompt.show({"Kestrion", "Saved.", Icon::Information});
  window.hide();
  QApplication::setActiveWindow(nullptr);
  AnswerNextBox([](QMessageBox& box) { EXPECT_EQ(box.parentWidget(), nullptr); }, QMessageBox::Ok);
  prompt.show({"Kestrion", "Saved.", Icon::Information});
}

// The moment after a dialog of the window closed (a file chooser), before the window manager
// activates the window again: the next box still opens over the window, in its middle.
TEST(MessageBoxPromptTest, ABoxAfterADialogOpensOverTheWindowBeforeItIsActiveAgain) {
  QMainWindow window;
  window.setGeometry(300, 200, 640, 480);
  MessageBoxPrompt prompt;
  window.show();
  QApplication::setActiveWindow(&window);
  {
    QDialog chooser(&window);
    QTimer::singleShot(0, &chooser, &QDialog::accept);
    chooser.exec();
  }
  QApplication::setActiveWindow(nullptr);
  AnswerNextBox(
      [&](QMessageBox& box) {
        EXPECT_EQ(box.parentWidget(), &window);
        EXPECT_TRUE(window.frameGeometry().contains(box.frameGeometry().center()));
      },
      QMessageBox::No);
  EXPECT_EQ(
      prompt.show({"Proceed?", "Do you want to compile 'IF-MIB'", Icon::Question, Buttons::YesNo}),
      Answer::No);

  // A box asked while a modal dialog is up opens over the dialog.
  QDialog dialog(&window);
  QTimer::singleShot(0, &dialog, [&] {
    QApplication::setActiveWindow(nullptr);
    AnswerNextBox([&](QMessageBox& box) { EXPECT_EQ(box.parentWidget(), &dialog); },
                  QMessageBox::Ok);
    prompt.show({"Mib Compiler", "No MIB selected.", Icon::Warning});
    dialog.accept();
  });
  dialog.exec();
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

// A name without a folder (xdg-open, x-terminal-emulator) is looked for along PATH, as a
// shell would; a name with one is taken as it stands.
TEST(ProcessLauncherTest, ABareNameIsFoundAlongThePath) {
  cvd::testing::TempDir folder;
  ProcessLauncher launcher;
  ASSERT_EQ(launcher.startDetached({"touch", "made"}, folder.path()), 0);
  for (int i = 0; i < 500 && !std::filesystem::exists(folder / "made"); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(folder / "made"));
  EXPECT_EQ(launcher.startDetached({"cvd-no-such-program"}, folder.path()),
            win32::kErrorFileNotFound);
  // A file of that name in the working folder is not a program on the path.
  std::ofstream(folder / "cvd-local") << "#!/bin/sh\n";
  std::filesystem::permissions(folder / "cvd-local", std::filesystem::perms::owner_all);
  EXPECT_EQ(launcher.startDetached({"cvd-local"}, folder.path()), win32::kErrorFileNotFound);
  EXPECT_EQ(launcher.startDetached({"./cvd-local"}, folder.path()), 0);
}

// What a launcher that could not start its program says: the program and why, from the
// launcher's own result for each kind of file.
TEST(ProcessLauncherTest, AFailedStartNamesTheProgramAndTheReason) {
  cvd::testing::TempDir folder;
  const auto missing = (folder / "xdg-open").string();
  const auto notRunnable = (folder / "notes.txt").string();
  const auto notAProgram = (folder / "data.bin").string();
  std::ofstream(notRunnable) << "text\n";
  std::ofstream(notAProgram) << "\x01\x02 no program\n";
  std::filesystem::permissions(notAProgram, std::filesystem::perms::owner_all);
  struct Case {
    std::string program;
    std::string why;
  };
  const Case cases[] = {
      {missing, "The program '" + missing + "' was not found."},
      {notRunnable + "/perfmon",
       "The program '" + notRunnable + "/perfmon" + "' was not found: its folder does not exist."},
      {notRunnable, "The program '" + notRunnable + "' may not be run (access denied)."},
      {notAProgram, "The program '" + notAProgram + "' is not a program this system can run."},
  };
  ProcessLauncher launcher;
  for (const auto& c : cases) {
    long result = launcher.startDetached({c.program}, {});
    EXPECT_NE(result, win32::kErrorSuccess) << c.program;
    EXPECT_EQ(WhyNotStarted(c.program, result), c.why);
  }
  EXPECT_EQ(WhyNotStarted("top", win32::kErrorOutOfMemory),
            "The program 'top' could not be started: Not enough memory resources are available "
            "to complete this operation.");
}

// A helper that hands a request on (xdg-open) is heard of when it cannot: its exit status
// within the wait, named with the helper; one that still runs has taken the request on.
TEST(ProcessLauncherTest, AHandOffReportsHowTheHelperEnded) {
  ProcessLauncher launcher;
  {
    testing::StubOpener none(kNoHandlerExit);
    HandOff result = launcher.handOff({"xdg-open", "page one.htm"}, {});
    EXPECT_EQ(result.startResult, 0);
    EXPECT_EQ(result.exitCode, kNoHandlerExit);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(WhyHandOffFailed("xdg-open", result),
              "The program 'xdg-open' found no program to open it with (exit status 3).");
    EXPECT_EQ(cvd::testing::FileText(none.arguments()), "page one.htm\n");
  }
  {
    testing::StubOpener failing(4);
    HandOff result = launcher.handOff({"xdg-open", "smb://files/docs"}, {});
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(WhyHandOffFailed("xdg-open", result),
              "The program 'xdg-open' could not open it (exit status 4).");
  }
  {
    testing::StubOpener done(0);
    EXPECT_FALSE(launcher.handOff({"xdg-open", "page.htm"}, {}).failed());
  }
  // The window is kept painting while the helper is waited for: this helper ends only once
  // the window has been painted three times.
  cvd::testing::TempDir folder;
  const auto painted = folder / "painted";
  int pumped = 0;
  HandOff ended = launcher.handOff(
      {"/bin/sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", painted.string()}, {},
      [&] {
        if (++pumped == 3) std::ofstream{painted};
      },
      60s);
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_GE(pumped, 3);
  // Still running when the wait ends: handed on. This helper runs until the case ends.
  HandOff running = launcher.handOff(
      {"/bin/sh", "-c", "while [ -d \"$0\" ]; do sleep 0.02; done", folder.path().string()}, {},
      {}, 200ms);
  EXPECT_FALSE(running.exitCode.has_value());
  EXPECT_FALSE(running.failed());
  HandOff missing = launcher.handOff({"cvd-no-such-opener", "page.htm"}, {});
  EXPECT_TRUE(missing.failed());
  EXPECT_EQ(WhyHandOffFailed("cvd-no-such-opener", missing),
            "The program 'cvd-no-such-opener' was not found.");
}

// Why the desktop's opener could not open each kind of thing, and what to install: the opener
// itself when it did not start (a viewer of the user's choice is only named), the program for
// that kind when it found none (3) or could not run the one it found (4); nothing to install
// for a file that is not there (2).
TEST(DesktopOpenerTest, AFailedOpeningSaysWhatToInstall) {
  const HandOff notFound{win32::kErrorFileNotFound, std::nullopt};
  const HandOff noHandler{0, kNoHandlerExit};
  const HandOff handlerFailed{0, 4};
  const HandOff noFile{0, kNoSuchFileExit};
  const std::string missing = "The program 'xdg-open' was not found. ";
  const std::string none = "The program 'xdg-open' found no program to open it with (exit status 3). ";
  struct Case {
    Opening what;
    HandOff result;
    std::string opener;
    std::string why;
  } cases[] = {
      {Opening::HelpPage, notFound, "xdg-open",
       missing + "It opens the help page in the desktop's browser (Debian package xdg-utils)."},
      {Opening::HelpPage, noHandler, "xdg-open",
       none + "Please install a web browser (Debian package firefox-esr, for one) to read the "
              "help."},
      {Opening::WebPage, noHandler, "xdg-open",
       none + "Please install a web browser (Debian package firefox-esr, for one)."},
      {Opening::WebPage, notFound, "xdg-open",
       missing + "It opens web pages in the desktop's browser (Debian package xdg-utils)."},
      {Opening::TextFile, handlerFailed, "xdg-open",
       "The program 'xdg-open' could not open it (exit status 4). Please install a text editor "
       "(Debian package mousepad, for one), or a terminal (Debian package xterm) for a text "
       "editor that runs in one."},
      {Opening::TextFile, noFile, "xdg-open",
       "The program 'xdg-open' was given a file that does not exist (exit status 2)."},
      {Opening::WebPage, notFound, "/usr/bin/xdg-open",
       "The program '/usr/bin/xdg-open' was not found. It opens web pages in the desktop's "
       "browser (Debian package xdg-utils)."},
      {Opening::TextFile, notFound, "gedit", "The program 'gedit' was not found."},
      {Opening::Mail, notFound, "xdg-email",
       "The program 'xdg-email' was not found. It opens new mails in the desktop's mail program "
       "(Debian package xdg-utils)."},
      {Opening::Share, noHandler, "xdg-open",
       none + "Please install a file manager that opens smb:// shares (Debian packages nautilus "
              "and gvfs-backends, for one)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WhyNotOpened(c.result, c.what, c.opener), c.why);
  }
}

// The menu's Help entries run halcyra-help on their page: the page goes to the desktop's
// opener, and where that finds no browser a box titled with the entry's name says so.
TEST(DesktopOpenerTest, TheMenusHelpLauncherShowsThePageOrSaysWhy) {
  cvd::testing::TempDir folder;
  const auto page = folder / "kxconsole-help.html";
  std::ofstream(page) << "<html></html>";
  {
    testing::StubOpener browser(0);
    auto run = cvd::testing::RunProgram(HELP_LAUNCHER, {"Kestrion Help", page.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(cvd::testing::FileText(browser.arguments()), page.string() + "\n");
  }
  EXPECT_EQ(cvd::testing::RunProgram(HELP_LAUNCHER, {page.string()}).exitCode, 2);

  ProcessLauncher launcher;
  testing::ScriptedPrompt prompt;
  testing::StubOpener none(kNoHandlerExit);
  prompt.expect({"Kestrion Help",
                 "Unable to display Kestrion Help.\rThe program 'xdg-open' found no program to "
                 "open it with (exit status 3). Please install a web browser (Debian package "
                 "firefox-esr, for one) to read the help.",
                 Icon::Critical});
  EXPECT_FALSE(ShowHelpOrSay(launcher, prompt, "Kestrion Help", "Kestrion Help", page));
  prompt.expect({"Kestrion Help",
                 "Unable to display Kestrion Help.\rThe help page '" + (folder / "gone.html").string() +
                     "' is missing.",
                 Icon::Critical});
  EXPECT_FALSE(ShowHelpOrSay(launcher, prompt, "Kestrion Help", "Kestrion Help", folder / "gone.html"));
  prompt.verify();
}

}  // namespace
}  // namespace cvd::ui
