/*
 * Checks the event log through its public calls, against a real file in a temporary folder: first
 * that entries survive writing and reading back, then that concurrent processes do not tear each
 * other's lines.
 */
#include "platform/eventlog/event_log.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testsupport/temp_dir.h"

namespace cvd::eventlog {
namespace {

class EventLogTest : public ::testing::Test {
 protected:
  testing::TempDir root_;
  // Declared after root_ because members are built in order and this one needs the folder's path;
  // it points the default root, and with it the log, there.
  testing::ScopedEnv env_{reg::Registry::kRootVariable, root_.path().string()};
};

TEST_F(EventLogTest, ReportedEntriesReadBackWithEveryField) {
  EventSource source = RegisterEventSource("Marlowen");
  ASSERT_TRUE(source);
  EXPECT_EQ(source.logFile(), EventLogFile(root_.path()));
  ASSERT_TRUE(ReportEvent(source, kInformation, 3, 2001, {"HOST1"}, "svcuser"));
  ASSERT_TRUE(
      ReportEvent(source, kError, 0, 0, {"KxReceiver error: 5", "line1\nline2\tafter tab \\ end"}));
  ReportEvent(source, kWarning, 1, 7, {});
  DeregisterEventSource(source);
  EXPECT_FALSE(source);
  EXPECT_FALSE(ReportEvent(source, kError, 0, 1, {"lost"}));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidHandle);

  auto records = ReadEventLog(EventLogFile(root_.path()));
  // Three reports succeeded; the one refused after deregistration must have added nothing.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].source, "Marlowen");
  EXPECT_EQ(records[0].type, kInformation);
  EXPECT_EQ(records[0].category, 3);
  EXPECT_EQ(records[0].eventId, 2001u);
  EXPECT_EQ(records[0].user, "svcuser");
  EXPECT_EQ(records[0].strings, std::vector<std::string>{"HOST1"});
  // Ten characters of date, a blank and eight of time.
  EXPECT_EQ(records[0].time.size(), 19u);
  EXPECT_EQ(records[1].type, kError);
  EXPECT_EQ(records[1].user, reg::Registry::CurrentUserName());
  EXPECT_EQ(records[1].strings,
            (std::vector<std::string>{"KxReceiver error: 5", "line1\nline2\tafter tab \\ end"}));
  EXPECT_EQ(records[2].type, kWarning);
  EXPECT_TRUE(records[2].strings.empty());

  EXPECT_FALSE(RegisterEventSource(""));
  EXPECT_EQ(win32::GetLastError(), win32::kErrorInvalidParameter);
}

TEST_F(EventLogTest, EntriesOfSeveralProcessesStayWhole) {
  constexpr int kProcesses = 4, kEntries = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      EventSource source = RegisterEventSource("Writer" + std::to_string(p));
      for (int i = 0; i < kEntries; ++i)
        ReportEvent(source, kInformation, 0, i, {std::string(300, char('a' + p))});
      // Ends the child here, without running the fixture's destructors or the rest of the test,
      // which belong to the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  auto records = ReadEventLog(EventLogFile(root_.path()));
  ASSERT_EQ(records.size(), std::size_t(kProcesses * kEntries));
  for (const auto& r : records) {
    ASSERT_EQ(r.strings.size(), 1u);
    // The source's last digit gives the expected letter: Writer2 has '2' - '0' + 'a', which is
    // 'c', so a line mixing two writers fails.
    EXPECT_EQ(r.strings[0], std::string(300, r.source.back() - '0' + 'a'));
  }
}

}  // namespace
}  // namespace cvd::eventlog
