/*
 * Exercises events within one process and across processes, the latter by running a helper program
 * that opens an event by name and waits on it or sets it. Both sides have to use the same state
 * root to meet, so the fixture sets it in the environment before any event is made. The cases
 * cover waking, reset modes, the lifetime of a name and the mapping of names to files.
 */
#include "platform/events/event.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_dir.h"

namespace cvd::events {
namespace {

using namespace std::chrono_literals;
using win32::kWaitObject0;
using win32::kWaitTimeout;

class EventTest : public ::testing::Test {
 protected:
  testing::TempDir root_;
  testing::ScopedEnv env_{reg::Registry::kRootVariable, root_.path().string()};

  // Runs the helper with the given arguments, its own path put in front; a failed start is
  // recorded as a test failure, but the handle is returned all the same.
  process::Process startTool(std::vector<std::string> args) {
    args.insert(args.begin(), EVENT_TOOL);
    process::Process p;
    EXPECT_EQ(process::Start(args, {}, p), win32::kErrorSuccess);
    return p;
  }
};

TEST_F(EventTest, NamedEventSetInOneProcessWakesAWaiterInAnother) {
  Event stop = Event::Create(true, false, "BQV_4242");
  ASSERT_TRUE(stop);
  auto ready = root_ / "ready";
  auto waiter = startTool({"wait", "BQV_4242", "60000", ready.string()});
  // Up to 1000 polls of 10 ms, about ten seconds. The helper writes the file only after opening
  // the event, so from then on it can receive the signal.
  for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(ready));
  EXPECT_EQ(waiter.wait(100ms), kWaitTimeout);
  EXPECT_EQ(waiter.exitCode(), win32::kStillActive);
  auto setAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(stop.set());
  // The waiter notes when it woke; its own exit may take longer on a loaded machine.
  ASSERT_EQ(waiter.wait(30s), kWaitObject0);
  EXPECT_EQ(waiter.exitCode(), 0);
  std::ifstream readyFile(ready);
  std::string line;
  long long wokeNs = 0;
  // The file holds the word ready and, once the helper woke, a line of nanoseconds; only the
  // latter is a number.
  while (std::getline(readyFile, line))
    if (line != "ready") wokeNs = std::stoll(line);
  // Both times come from the steady clock, which processes of one machine share, so they can be
  // subtracted.
  EXPECT_LT(std::chrono::nanoseconds(wokeNs) - setAt.time_since_epoch(), 1s);

  // And the other way round: another process sets, this one waits.
  ASSERT_TRUE(stop.reset());
  EXPECT_EQ(stop.wait(0ms), kWaitTimeout);
  auto setter = startTool({"set", "BQV_4242"});
  EXPECT_EQ(stop.wait(10s), kWaitObject0);
  setter.wait();
  EXPECT_EQ(setter.exitCode(), 0);
  // Manual reset: it stays signalled.
  EXPECT_EQ(stop.wait(0ms), kWaitObject0);
}

TEST_F(EventTest, NamedEventLivesWhileAHandleIsOpen) {
  {
    Event first = Event::Create(true, true, "shared name");
    EXPECT_EQ(win32::GetLastError(), win32::kErrorSuccess);
    Event second = Event::Create(true, false, "shared name");  // opens; the state stays set
    EXPECT_EQ(win32::GetLastError(), win32::kErrorAlreadyExists);
    EXPECT_EQ(second.wait(0ms), kWaitObject0);
    Event third = Event::Open("shared name");
    ASSERT_TRUE(third);
    third.reset();
    EXPECT_EQ(first.wait(0ms), kWaitTimeout);
  }
  // The block's end destroyed all three handles, and the last one to close removed the file.
  Event gone = Event::Open("shared name");
  EXPECT_FALSE(gone);
  EXPECT_EQ(win32::GetLastError(), win32::kErrorFileNotFound);
  EXPECT_EQ(gone.wait(0ms), win32::kErrorInvalidHandle);
  EXPECT_FALSE(gone.set());
  // A waiter in another process cannot open an event nobody holds.
  auto tool = startTool({"set", "shared name"});
  tool.wait();
  EXPECT_EQ(tool.exitCode(), 2);
}

TEST_F(EventTest, AutoResetEventWakesOneWaiterPerSet) {
  Event a = Event::Create(false, false, "auto");
  Event b = Event::Open("auto");
  ASSERT_TRUE(b);
  a.set();
  EXPECT_EQ(b.wait(0ms), kWaitObject0);
  // The wait through b took the signal, so the other handle to the same event finds none.
  EXPECT_EQ(a.wait(0ms), kWaitTimeout);

  Event local = Event::Create(false, true);
  EXPECT_EQ(local.wait(0ms), kWaitObject0);
  EXPECT_EQ(local.wait(0ms), kWaitTimeout);
}

TEST_F(EventTest, UnnamedEventWakesAThread) {
  Event event = Event::Create(true, false);
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    event.set();
  });
  EXPECT_EQ(event.wait(10s), kWaitObject0);
  setter.join();
  event.reset();
  EXPECT_EQ(event.wait(10ms), kWaitTimeout);
}

TEST_F(EventTest, NamesNeverLeaveTheEventFolder) {
  for (std::string name : {"../../escape", "a/b", ".hidden", "Global\\BQV_1", "with blank"}) {
    SCOPED_TRACE(name);
    Event event = Event::Create(true, false, name);
    ASSERT_TRUE(event);
    for (const auto& entry : std::filesystem::directory_iterator(root_.path())) {
      std::string leaf = entry.path().filename();
      EXPECT_TRUE(leaf == "events" || leaf == "ready") << leaf;
    }
    EXPECT_TRUE(Event::Open(name));
  }
  // Names beyond 260 bytes are refused before any file is touched.
  EXPECT_FALSE(Event::Create(true, false, std::string(300, 'x')));
}

}  // namespace
}  // namespace cvd::events
