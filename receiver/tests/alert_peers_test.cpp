// The actions against real peers: a mail received by aiosmtpd, a custom program started from
// an argument vector, and "net send" through the netsend program.
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "libs/mail/tests/smtp_peers.h"
#include "receiver/alerts/action_runner.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/receiver_fixture.h"
#include "receiver/tests/stalling_smtp_server.h"
#include "testsupport/programs_end_with_test.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TrapRecord ColdStart() {
  TrapRecord trap;
  trap.source = "10.1.1.1";
  trap.community = "pub lic\"'x";
  trap.enterpriseOid = "1.3.6.1.4.1.9";
  trap.genericTrap = 0;
  trap.specificTrap = 0;
  return trap;
}

class AlertPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.setFile(dir_ / "trapsinklog.txt");
    log_.setLevel(4);
  }
  // A program that says it started (a file "started.<pid>" in `folder`), then runs until the
  // file "release" appears there or until the folder is gone. Should the test be killed
  // first, its copies end with it as every program a test starts does
  // (testsupport/programs_end_with_test.h).
  static std::filesystem::path SlowProgram(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "slow";
    std::ofstream(program) << "#!/bin/sh\nfolder=\"" << folder.string()
                           << "\"\n: > \"$folder/started.$$\"\n"
                              "while [ ! -e \"$folder/release\" ] && [ -d \"$folder\" ]; do\n"
                              "  sleep 0.05\ndone\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
  }
  // How many processes run `program` now (a script runs as "/bin/sh <program>").
  static std::size_t RunningCopies(const std::filesystem::path& program) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string command = ReadText(entry.path() / "cmdline");
      count += command.find(program.string()) != std::string::npos;
    }
    return count;
  }
  // The files "started.<pid>" in `folder`.
  static std::size_t Started(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      count += entry.path().filename().string().rfind("started.", 0) == 0;
    return count;
  }

  cvd::testing::TempDir dir_;
  ReceiverLog log_;
};

TEST_F(AlertPeersTest, MailReachesAnSmtpServer) {
  mail::testing::AiosmtpdPeer peer("127.0.0.1", 0);
  ActionPorts ports = SystemActionPorts();
  ports.sendMail = [&peer](const mail::MailMessage& message) {
    return mail::SendMail(message, {.port = peer.port(), .timeout = std::chrono::seconds(10)});
  };
  ActionRunner runner(log_, ports);
  MailAction action{.id = 2,
                    .to = "ops@example.org",
                    .from = "rx@example.org",
                    .server = "127.0.0.1",
                    .subject = "Router restarted",
                    .message = "not sent"};
  runner.sendMail(action, TrapAlertTexts(ColdStart(), "sysUpTime=5", 1700000000));

  WinEventRecord event;
  event.computer = "HOST\r\nBcc: spy@example.org";
  event.source = "Disk";
  event.description = "full";
  runner.sendMail(action, EventAlertTexts(event, 1700000000));

  ASSERT_TRUE(WaitFor([&] { return !peer.data(2).empty(); }));
  EXPECT_EQ(peer.envelope(1), "rx@example.org\nops@example.org\n");
  const std::string trapMail = peer.data(1);
  EXPECT_THAT(trapMail, HasSubstr("\r\nSubject: Alert from 10.1.1.1. Router restarted\r\n"));
  EXPECT_THAT(trapMail, HasSubstr("\r\n\r\nAgent: 10.1.1.1\r\nEnterprise: 1.3.6.1.4.1.9\r\n"
                                  "Community: pub lic\"'x\r\nGeneric: coldStart\r\n"
                                  "Trap Name/Id: 0\r\nVariables: sysUpTime=5\r\n"));
  EXPECT_THAT(trapMail, HasSubstr("Kestrion Report - "));
  EXPECT_THAT(trapMail, Not(HasSubstr("not sent")));

  // The event's computer name stays inside the subject line.
  EXPECT_EQ(peer.envelope(2), "rx@example.org\nops@example.org\n");
  const std::string eventMail = peer.data(2);
  EXPECT_THAT(
      eventMail,
      HasSubstr("\r\nSubject: Alert from HOST  Bcc: spy@example.org. Router restarted\r\n"));
  const std::string headers = eventMail.substr(0, eventMail.find("\r\n\r\n"));
  EXPECT_THAT(headers, Not(HasSubstr("\r\nBcc:")));
  EXPECT_THAT(eventMail, HasSubstr("Marlowen Report - "));
}

// A server on 127.0.0.2 that takes connections and never says a word: the connections wait in its
// backlog until it closes, which resets them.
class TarpitSmtpServer {
 public:
  TarpitSmtpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 16);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~TarpitSmtpServer() { close(); }
  std::uint16_t port() const { return port_; }
  void close() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
};

TEST_F(AlertPeersTest, ASilentServerDelaysOnlyItsOwnMails) {
  mail::testing::AiosmtpdPeer working("127.0.0.1", 0);
  TarpitSmtpServer silent;
  ActionPorts ports = SystemActionPorts();
  ports.sendMail = [&](const mail::MailMessage& message) {
    const std::uint16_t port = message.server == "127.0.0.2" ? silent.port() : working.port();
    return mail::SendMail(message, {.port = port, .timeout = std::chrono::minutes(10)});
  };
  ActionRunner runner(log_, ports);
  MailAction action{.id = 2, .to = "ops@example.org", .from = "rx@example.org"};
  const AlertTexts texts = TrapAlertTexts(ColdStart(), "", 1700000000);
  action.server = "127.0.0.2";
  for (int i = 0; i < 3; ++i) runner.sendMail(action, texts);
  action.server = "127.0.0.1";
  runner.sendMail(action, texts);
  runner.sendMail(action, texts);
  EXPECT_TRUE(WaitFor([&] { return !working.data(2).empty(); }));
  silent.close();  // the silent server's connection ends, so the runner can stop
  runner.stop();
  EXPECT_THAT(ReadText(log_.file()), Not(HasSubstr("mail dropped")));
}

// A server that stops reading in the middle of a mail holds that mail in its send for up to
// the mail's time-out: a stop does not wait for it, and counts the mails waiting behind it.
TEST_F(AlertPeersTest, AStopDoesNotWaitForAMailWhoseServerStoppedReading) {
  std::optional<StallingSmtpServer> stalling(std::in_place);
  ActionPorts ports = SystemActionPorts();
  ports.sendMail = [port = stalling->port()](const mail::MailMessage& message) {
    return mail::SendMail(message, {.port = port});  // the library's own time-out
  };
  ActionRunner runner(log_, ports);
  MailAction action{
      .id = 2, .to = "ops@example.org", .from = "rx@example.org", .server = "127.0.0.1"};
  for (int i = 0; i < 3; ++i) runner.sendMail(action, TrapAlertTexts(ColdStart(), "", 0));
  ASSERT_TRUE(WaitFor([&] { return stalling->stalled() == 1; }));

  std::atomic<bool> stopped{false};
  std::thread stop([&] {
    runner.stop();
    stopped = true;
  });
  const bool endedAlone = WaitFor([&] { return stopped.load(); });
  stalling.reset();  // ends the stalled conversation, so that a stop waiting for it ends too
  stop.join();
  EXPECT_TRUE(endedAlone) << "the stop waited for the mail in its send";
  EXPECT_THAT(ReadText(log_.file()),
              HasSubstr("::Dropped 2 beeps and mails at the stop: not done.\n"));
}

TEST_F(AlertPeersTest, CustomProgramGetsEachTextAsOneArgument) {
  const std::filesystem::path program = dir_ / "on alert";
  const std::filesystem::path record = dir_ / "arguments";
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \""
                         << record.string() << ".tmp\"\nmv \"" << record.string() << ".tmp\" \""
                         << record.string() << "\"\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ActionRunner runner(log_);
  runner.custom({.id = 2, .program = program.string()}, TrapAlertTexts(ColdStart(), "", 0));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(record); }));
  EXPECT_EQ(ReadText(record), "[10.1.1.1]\n[1.3.6.1.4.1.9]\n[pub lic\"'x]\n[coldStart]\n[0]\n");

  runner.custom({.id = 3, .program = (dir_ / "missing").string()},
                TrapAlertTexts(ColdStart(), "", 0));
  EXPECT_THAT(ReadText(log_.file()),
              HasSubstr("::Custom Action " + (dir_ / "missing").string() + " failed.\n"));
  EXPECT_THAT(ReadText(log_.file()), HasSubstr("::Enter QwacCustomAction().\n"));
}

TEST_F(AlertPeersTest, ProgramsRunningAtOnceAreBounded) {
  const std::filesystem::path program = SlowProgram(dir_.path());
  const auto started = [&] { return Started(dir_.path()); };
  const auto dropped = [&] {
    // Both kinds of line: "Dropped <n> custom actions" and "Dropped <n> net send actions".
    return LoggedSum(ReadText(log_.file()), "::Dropped ");
  };
  cvd::testing::ScopedEnv netsend("CVD_NETSEND", program.string());
  std::size_t calls = 0;
  {
    ActionRunner runner(log_);
    const auto action = [&] {
      if (calls++ % 2)
        runner.custom({.id = 2, .program = program.string()}, TrapAlertTexts(ColdStart(), "", 0));
      else
        runner.netSend({.id = 3, .destination = "OPERATOR"}, TrapAlertTexts(ColdStart(), "", 0));
    };
    for (int i = 0; i < 40; ++i) action();
    ASSERT_TRUE(WaitFor([&] { return started() == kRunningProgramBound; }));
    EXPECT_EQ(started(), kRunningProgramBound);
    EXPECT_THAT(ReadText(log_.file()),
                HasSubstr("::Dropped 1 net send actions: too many programs still running.\n"));
    // Once they ended, there is room again.
    std::ofstream(dir_ / "release").flush();
    ASSERT_TRUE(WaitFor([&] {
      action();
      return started() > kRunningProgramBound;
    }));
  }  // the runner's reports write what they still hold
  // Every action either started its program or was logged as dropped.
  EXPECT_TRUE(WaitFor([&] { return started() + dropped() == calls; }))
      << started() << " + " << dropped() << " != " << calls;
  EXPECT_TRUE(WaitFor([&] { return RunningCopies(program) == 0; }));
}

// A test that ends before it releases its programs (a failed expectation) deletes their
// folder: they end with it instead of waiting for a release that never comes.
TEST_F(AlertPeersTest, ProgramsOfATestEndOnceItsFolderIsGone) {
  const std::filesystem::path folder = dir_ / "programs";
  const std::filesystem::path program = SlowProgram(folder);
  {
    ActionRunner runner(log_);
    for (int i = 0; i < 3; ++i)
      runner.custom({.id = 2, .program = program.string()}, TrapAlertTexts(ColdStart(), "", 0));
    ASSERT_TRUE(WaitFor([&] { return Started(folder) == 3; }));
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(WaitFor([&] { return RunningCopies(program) == 0; })) << RunningCopies(program);
  }
}

// A test killed while its programs run (CI's time-out kills it) leaves their folder behind: the
// programs end with the test's process all the same. The test here is a child process that
// arms its own watch as a test program does, writes the program, starts three and waits to
// be killed.
TEST_F(AlertPeersTest, ProgramsOfAKilledTestEnd) {
  const std::filesystem::path folder = dir_ / "programs";
  const pid_t test = fork();
  ASSERT_NE(test, -1);
  if (test == 0) {
    cvd::testing::EndProgramsWithThisProcess();
    const std::filesystem::path program = SlowProgram(folder);
    ActionRunner runner(log_);
    for (int i = 0; i < 3; ++i)
      runner.custom({.id = 2, .program = program.string()}, TrapAlertTexts(ColdStart(), "", 0));
    for (;;) pause();
  }
  const bool running =
      WaitFor([&] { return std::filesystem::exists(folder) && Started(folder) == 3; });
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  ASSERT_TRUE(running) << ReadText(log_.file());
  EXPECT_TRUE(WaitFor([&] { return RunningCopies(folder / "slow") == 0; }))
      << RunningCopies(folder / "slow");
  EXPECT_TRUE(std::filesystem::exists(folder));
}

TEST_F(AlertPeersTest, NetSendRunsTheNetsendProgram) {
  cvd::testing::ScopedEnv root("CVD_ROOT", (dir_ / "root").string());
  cvd::testing::ScopedEnv program("CVD_NETSEND", NETSEND_PROGRAM);
  ActionRunner runner(log_);
  runner.netSend({.id = 2, .destination = "OPERATOR"}, TrapAlertTexts(ColdStart(), "", 0));
  const auto messages = dir_ / "root" / "netsend" / "messages.txt";
  ASSERT_TRUE(
      WaitFor([&] { return ReadText(messages).find("Trap Name/Id") != std::string::npos; }));
  EXPECT_THAT(ReadText(messages),
              HasSubstr(" to OPERATOR\nRxed Trap from Agent: 10.1.1.1, Enterprise: 1.3.6.1.4.1.9, "
                        "Community: pub lic\"'x, Generic: coldStart, Trap Name/Id: 0.\n"));

  cvd::testing::ScopedEnv missing("CVD_NETSEND", (dir_ / "missing").string());
  runner.netSend({.id = 2, .destination = "OPERATOR"}, TrapAlertTexts(ColdStart(), "", 0));
  EXPECT_THAT(ReadText(log_.file()), HasSubstr("::NetSend Action net send OPERATOR failed.\n"));
}

TEST_F(AlertPeersTest, AFullBeepQueueDropsAndLogs) {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  int tones = 0;
  ActionPorts ports = SystemActionPorts();
  ports.second = std::chrono::milliseconds(1);
  ports.startTone = [&](int) {
    std::unique_lock lock(mutex);
    ++tones;
    released.wait(lock, [&] { return open; });
    return true;
  };
  ports.stopTone = [] {};
  {
    ActionRunner runner(log_, ports);
    // One sequence sounds (held), kActionQueueLength wait, the rest are dropped.
    for (std::size_t i = 0; i < kActionQueueLength + 3; ++i)
      runner.beep({.id = 2, .count = 1, .frequencyHz = 440});
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard lock(mutex);
      return tones == 1;
    }));
    // The drops of the burst are told at once, in one line.
    int lines = 0;
    const std::uint64_t full =
        LoggedSum(ReadText(log_.file()), "QwacBeep()...queue full, ", &lines);
    EXPECT_GE(full, 1u);
    EXPECT_LE(full, 3u);
    EXPECT_EQ(lines, 1);
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    released.notify_all();
  }  // stopping drops what still waits, counted, and joins
  std::lock_guard lock(mutex);
  EXPECT_LE(tones, static_cast<int>(kActionQueueLength) + 1);
  // Every beep asked for sounded or was counted: at the full queue or at the stop.
  const std::string log = ReadText(log_.file());
  EXPECT_EQ(tones + LoggedSum(log, "QwacBeep()...queue full, ") + LoggedSum(log, "::Dropped "),
            kActionQueueLength + 3)
      << log;
}

}  // namespace
}  // namespace cvd::receiver::testing
