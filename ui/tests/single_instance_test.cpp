// One instance per user: the second start finds the first and asks it to come forward.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLockFile>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "testsupport/temp_dir.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/widgets/single_instance.h"

namespace cvd::ui {
namespace {

using namespace std::chrono_literals;

// Asks from another thread (as a second process would) while this thread runs the first
// instance's event loop.
bool AskFromOutside(const SingleInstance& later, std::chrono::milliseconds timeout = 5000ms) {
  auto answer = std::async(std::launch::async, [&] { return later.activatePrevious(timeout); });
  while (answer.wait_for(5ms) != std::future_status::ready) QApplication::processEvents();
  return answer.get();
}

TEST(SingleInstanceTest, TheSecondInstanceActivatesTheFirst) {
  cvd::testing::TempDir folder;
  SingleInstance first("KxConsole", folder.path());
  ASSERT_TRUE(first.claim());

  SingleInstance second("KxConsole", folder.path());
  EXPECT_FALSE(second.claim());
  EXPECT_TRUE(SingleInstance("oidscope", folder.path()).claim())
      << "another program is not another instance";

  QWidget main;
  main.setWindowTitle("Kestrion Manager Console ");
  main.show();
  int requests = 0;
  first.onActivate([&] {
    ++requests;
    return ShowMaximizedInFront(main);
  });
  EXPECT_TRUE(AskFromOutside(second));
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(main.isMaximized());

  // The first instance could not bring its window forward: the later one hears no.
  main.hide();
  EXPECT_FALSE(AskFromOutside(second));
  first.onActivate(nullptr);
  EXPECT_FALSE(AskFromOutside(second));
}

// A later start of a program that keeps its window's size: the first window comes forward
// as it was; only a first instance that does not answer is reported, in the program's words.
TEST(SingleInstanceTest, ALaterStartBringsTheWindowForwardOrSaysItCouldNot) {
  for (const char* program : {"oidscope", "cvdSupport", "zarntftp"}) {
    SCOPED_TRACE(program);
    cvd::testing::TempDir folder;
    SingleInstance first(program, folder.path());
    testing::ScriptedPrompt prompt;
    const Message unanswered{"Mib Compiler", AlreadyRunningText("Mib Compiler"), Icon::Warning};
    ASSERT_TRUE(ClaimOrActivatePrevious(first, prompt, unanswered));
    QWidget window;
    window.showMinimized();
    first.onActivate([&] { return ShowInFront(window); });

    SingleInstance later(program, folder.path());
    auto started = std::async(std::launch::async,
                              [&] { return ClaimOrActivatePrevious(later, prompt, unanswered); });
    while (started.wait_for(5ms) != std::future_status::ready) QApplication::processEvents();
    EXPECT_FALSE(started.get());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(window.isMaximized());

    first.onActivate(nullptr);
    prompt.expect(unanswered);
    started = std::async(std::launch::async,
                         [&] { return ClaimOrActivatePrevious(later, prompt, unanswered); });
    while (started.wait_for(5ms) != std::future_status::ready) QApplication::processEvents();
    EXPECT_FALSE(started.get());
    prompt.verify();
  }
  EXPECT_EQ(AlreadyRunningText("Mib Compiler"),
            "You are already running an instance of 'Mib Compiler'. Please switch to it manually "
            "as error was encountered while trying to switch to the previous instance.");
}

TEST(SingleInstanceTest, TheLockGoesWithTheInstance) {
  cvd::testing::TempDir folder;
  {
    SingleInstance first("KxConsole", folder.path());
    ASSERT_TRUE(first.claim());
  }
  SingleInstance next("KxConsole", folder.path());
  EXPECT_TRUE(next.claim());
}

TEST(SingleInstanceTest, TheLockOfAnInstanceThatDiedIsTakenOver) {
  cvd::testing::TempDir folder;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An instance that ends without giving its lock back.
    QLockFile lock(QString::fromStdString((folder / "KxConsole.lock").string()));
    _exit(lock.tryLock(0) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(std::filesystem::exists(folder / "KxConsole.lock"));
  SingleInstance next("KxConsole", folder.path());
  EXPECT_TRUE(next.claim());
}

TEST(SingleInstanceTest, AnInstanceThatDoesNotAnswerIsNoSuccess) {
  cvd::testing::TempDir folder;
  // The lock is held, but nobody listens.
  QLockFile held(QString::fromStdString((folder / "KxConsole.lock").string()));
  ASSERT_TRUE(held.tryLock(0));
  SingleInstance later("KxConsole", folder.path());
  EXPECT_FALSE(later.claim());
  EXPECT_FALSE(later.activatePrevious(200ms));
}

}  // namespace
}  // namespace cvd::ui
