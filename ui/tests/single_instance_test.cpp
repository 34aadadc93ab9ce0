// One instance per user: the second start finds the first and asks it to come forward; and
// the window programs that run once per user do so from their own start-up.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLockFile>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "platform/registry/product_keys.h"
#include "testsupport/background_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"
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
  cvd::testing::TempDir folder;
  SingleInstance first("oidscope", folder.path());
  testing::ScriptedPrompt prompt;
  const Message unanswered{"Mib Compiler", AlreadyRunningText("Mib Compiler"), Icon::Warning};
  ASSERT_TRUE(ClaimOrActivatePrevious(first, prompt, unanswered));
  QWidget window;
  window.showMinimized();
  first.onActivate([&] { return ShowInFront(window); });

  SingleInstance later("oidscope", folder.path());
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
  EXPECT_EQ(AlreadyRunningText("Mib Compiler"),
            "You are already running an instance of 'Mib Compiler'. Please switch to it manually "
            "as error was encountered while trying to switch to the previous instance.");
}

// The window programs that run once per user, each started as a person starts it (offscreen,
// in a runtime folder and a registry of their own): a start while an instance runs asks that
// instance to come forward and ends; a first start claims the instance and brings its window
// forward when a later one asks. A program whose start-up forgot either runs a second window.
TEST(SingleInstanceTest, EachWindowProgramStartsOncePerUser) {
  struct Program {
    const char* name;
    const char* path;
  };
  const Program programs[] = {{"oidscope", OIDSCOPE_PROGRAM},
                              {"cvdSupport", SUPPORT_PROGRAM},
                              {"zarntftp", TFTP_PROGRAM}};
  constexpr auto kStartBound = 60s;  // a start under the sanitizers on a loaded machine
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    cvd::testing::TempDir runtime, install;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    cvd::testing::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().string());
    // oidscope binds liboidforge.so by name; under the sanitizers that name is looked for along
    // the sanitizer runtime's search path, which does not hold the build's folder.
    cvd::testing::ScopedEnv libraries("LD_LIBRARY_PATH", OIDFORGE_FOLDER);
    testing::TempRegistry registry;
    ASSERT_TRUE(registry.set(reg::Hive::LocalMachine, reg::kManagerKey, "KxInstallPath",
                             reg::Value::String(install.path().string())));
    // The TFTP window serves a port this test holds: it comes up with its server stopped.
    const int held = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    getsockname(held, reinterpret_cast<sockaddr*>(&address), &length);
    ASSERT_TRUE(registry.set(reg::Hive::CurrentUser, "Software\\Vantorel\\zarntftp\\Settings",
                             "port", reg::Value::Dword(ntohs(address.sin_port))));
    const auto log = runtime / "program.log";

    {
      // A later start: this test holds the instance.
      SingleInstance first(program.name, runtime.path());
      ASSERT_TRUE(first.claim());
      int asked = 0;
      first.onActivate([&] {
        ++asked;
        return true;
      });
      cvd::testing::BackgroundProgram later({program.path}, log);
      const auto giveUpAt = std::chrono::steady_clock::now() + kStartBound;
      while (!later.exited() && std::chrono::steady_clock::now() < giveUpAt)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      EXPECT_TRUE(later.exited()) << "a later start runs a window of its own";
      EXPECT_EQ(asked, 1);
      const int status = later.stop();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cvd::testing::FileText(log);
    }
    {
      // A first start: it claims the instance and comes forward when asked.
      cvd::testing::BackgroundProgram first({program.path}, log);
      SingleInstance later(program.name, runtime.path());
      EXPECT_TRUE(cvd::testing::WaitUntil(
          [&] { return later.activatePrevious(1000ms) || first.exited(); }, kStartBound))
          << cvd::testing::FileText(log);
      EXPECT_FALSE(first.exited()) << cvd::testing::FileText(log);
      EXPECT_TRUE(later.activatePrevious());
    }
    close(held);
  }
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
