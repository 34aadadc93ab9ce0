// The receiver service with the console's alert rules and a remote viewer: an e-mail action
// (to aiosmtpd on port 25) and a custom program run once per matching trap; a rule added and
// flagged while the receiver runs acts on the next trap; a stop does not wait for a mail whose
// server stopped reading; snmptrapd, registered as a viewer, receives every stored trap.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <iostream>

#include "console/store/alert_store.h"
#include "console/store/reload_flag.h"
#include "libs/mail/tests/smtp_peers.h"
#include "receiver/tests/stalling_smtp_server.h"
#include "tests/e2e/receiver_service_fixture.h"
#include "testsupport/background_program.h"
#include "testsupport/netns.h"
#include "testsupport/shell_quote.h"

namespace cvd::e2e {
namespace {

using ::testing::HasSubstr;

constexpr char kLinkDownEnterprise[] = "1.3.6.1.4.1.8072.3.2.10";

class AlertViewerTest : public ReceiverServiceTest {
 protected:
  // A custom action program that appends its arguments, "|"-separated, as one line to a file.
  // The line goes out in one write: the runs of two traps may overlap.
  std::filesystem::path CustomProgram(const std::string& name) {
    auto script = dir_ / name;
    std::ofstream(script) << "#!/bin/sh\nline=\nfor a in \"$@\"; do line=\"$line$a|\"; done\n"
                          << "printf '%s\\n' \"$line\" >> "
                          << cvd::testing::ShellQuote((dir_ / (name + ".out")).string()) << "\n";
    chmod(script.c_str(), 0755);
    return script;
  }
  // The runs of a custom action program so far; one still writing its line is not counted.
  std::vector<std::string> CustomRuns(const std::string& name) {
    return cvd::testing::FinishedLines(dir_ / (name + ".out"));
  }
  // An alert of the trap console: its criteria, e-mail and custom actions.
  void AddAlert(const std::string& description, const alerts::TrapCriteriaRow& criteria,
                const std::optional<alerts::EmailAction>& mail,
                const std::optional<std::filesystem::path>& program) {
    alerts::AlertActions actions;
    if (mail) actions.emailId = alerts::SaveEmailAction(db(), *mail);
    if (program) actions.customId = alerts::SaveCustomAction(db(), program->string());
    alerts::CreateAlert(db(), description, alerts::FindOrInsertCriteria(db(), criteria), actions);
  }
};

TEST_P(AlertViewerTest, AlertActionsRunOncePerMatchingTrapAndAFlaggedNewRuleActsOnTheNextTrap) {
  mail::testing::AiosmtpdPeer smtp("127.0.0.1", 25);
  alerts::TrapCriteriaRow linkDown;
  linkDown.enterpriseOid = kLinkDownEnterprise;
  linkDown.genericTrap = 2;
  AddAlert("Link down", linkDown,
           alerts::EmailAction{"127.0.0.1", "noc@example.test", "kx@example.test", "Link lost"},
           CustomProgram("on-link-down"));
  StartReceiver();

  for (const char* agent : {"10.1.1.1", "10.1.1.2"})
    ASSERT_EQ(TrapV1({kLinkDownEnterprise, agent, "2", "0", "", "1.3.6.1.2.1.2.2.1.8.0", "i", "2"})
                  .exitCode,
              0);
  ASSERT_EQ(TrapV1({kLinkDownEnterprise, "10.1.1.3", "0", "0", ""}).exitCode,
            0);  // coldStart: no match
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 3; })) << Log();
  ASSERT_TRUE(WaitFor([&] {
    return !smtp.data(2).empty() && CustomRuns("on-link-down").size() == 2;
  })) << Log();
  EXPECT_TRUE(smtp.data(3).empty());
  EXPECT_THAT(CustomRuns("on-link-down"),
              ::testing::UnorderedElementsAre(
                  "10.1.1.1|" + std::string(kLinkDownEnterprise) + "|public|linkDown|0|",
                  "10.1.1.2|" + std::string(kLinkDownEnterprise) + "|public|linkDown|0|"));
  EXPECT_EQ(smtp.envelope(1), "kx@example.test\nnoc@example.test\n");
  std::string first = smtp.data(1) + smtp.data(2);
  EXPECT_THAT(first, HasSubstr("Subject: Alert from 10.1.1.1. Link lost"));
  EXPECT_THAT(first,
              HasSubstr("Agent: 10.1.1.1\r\nEnterprise: " + std::string(kLinkDownEnterprise) +
                        "\r\nCommunity: public\r\nGeneric: linkDown\r\nTrap Name/Id: 0\r\n"
                        "Variables: ifOperStatus=2(down)\r\n"));

  // A rule added while the receiver runs acts once the console raises the flag.
  alerts::TrapCriteriaRow coldStart;
  coldStart.genericTrap = 0;
  AddAlert("Restarts", coldStart, std::nullopt, CustomProgram("on-restart"));
  ASSERT_TRUE(alerts::RaiseActionUpdate(alerts::RegistryDwordWriter(*registry_)));
  ASSERT_EQ(TrapV1({kLinkDownEnterprise, "10.1.1.4", "0", "0", ""}).exitCode, 0);
  ASSERT_TRUE(WaitFor([this] { return CustomRuns("on-restart").size() == 1; })) << Log();
  EXPECT_EQ(CustomRuns("on-restart")[0],
            "10.1.1.4|" + std::string(kLinkDownEnterprise) + "|public|coldStart|0|");
  EXPECT_EQ(ActionUpdateFlag(), 0u);
  EXPECT_EQ(CustomRuns("on-link-down").size(), 2u);
}

// A mail server that stops reading after DATA holds the mail in its send for the mail's
// time-out (15 minutes): the stop does not wait for it, and counts the mails that wait behind
// it, well before the service shell would end the host.
TEST_P(AlertViewerTest, AStopDoesNotWaitForAMailWhoseServerStoppedReading) {
  receiver::testing::StallingSmtpServer smtp(25);
  alerts::TrapCriteriaRow linkDown;
  linkDown.enterpriseOid = kLinkDownEnterprise;
  linkDown.genericTrap = 2;
  AddAlert("Link down", linkDown,
           alerts::EmailAction{"127.0.0.1", "noc@example.test", "kx@example.test", "Link lost"},
           std::nullopt);
  StartReceiver();
  constexpr int kTraps = 4;
  for (int i = 1; i <= kTraps; ++i)
    ASSERT_EQ(TrapV1({kLinkDownEnterprise, "10.1.1." + std::to_string(i), "2", "0", ""}).exitCode,
              0);
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == kTraps; })) << Log();
  // The first mail waits in its send; the others wait behind it.
  ASSERT_TRUE(WaitFor([&] { return smtp.stalled() == 1; })) << Log();

  const auto began = std::chrono::steady_clock::now();
  StopService();
  const auto took = std::chrono::steady_clock::now() - began;
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::Dropped " + std::to_string(kTraps - 1) +
                             " beeps and mails at the stop: not done.\n"));
  EXPECT_THAT(log, HasSubstr("::Stopped TrapSink\n"));
  EXPECT_EQ(Status().win32ExitCode, 0u);
  std::cout << "[ figures  ] stop with a mail in its send took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

// snmptrapd as a remote viewer: it registers (the Connect request names its port) and logs
// every trap the receiver forwards.
TEST_P(AlertViewerTest, ARegisteredViewerReceivesEveryStoredTrap) {
  constexpr int kViewerPort = 16200;
  std::ofstream(dir_ / "trapd.conf") << "disableAuthorization yes\n";
  cvd::testing::BackgroundProgram trapd(
      {"/usr/sbin/snmptrapd", "-f", "-Lo", "-C", "-c", (dir_ / "trapd.conf").string(), "-On", "-m",
       "", "-M", "/nonexistent", "-F",
       "TRAP agent=%a enterprise=%N generic=%w specific=%q\n%v\nEND\n",
       "udp:127.0.0.1:" + std::to_string(kViewerPort)},
      dir_ / "trapd.log");
  // A trap forwarded before snmptrapd listens would be lost on the way, not by the receiver.
  ASSERT_TRUE(WaitFor([] { return cvd::testing::UdpPortBound(kViewerPort); })) << Log();
  StartReceiver();

  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in listener{};
  listener.sin_family = AF_INET;
  listener.sin_port = htons(32001);  // the event side is on
  listener.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string connect = "Connect\nviewer\n\n\n" + std::to_string(kViewerPort) + "\n";
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char reply[64] = {};
  for (int attempt = 0; attempt < 10 && reply[0] == '\0'; ++attempt) {
    sendto(fd, connect.data(), connect.size(), 0, reinterpret_cast<sockaddr*>(&listener),
           sizeof listener);
    recv(fd, reply, sizeof reply - 1, 0);
  }
  close(fd);
  ASSERT_STREQ(reply, "Request Received");

  ASSERT_EQ(
      TrapV1({kLinkDownEnterprise, "10.1.1.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.8.0", "i", "2"})
          .exitCode,
      0);
  ASSERT_EQ(TrapV1({"1.3.6.1.4.1.9999.1", "10.2.2.2", "6", "17", ""}).exitCode, 0);
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 2; })) << Log();
  std::string log;
  // The second trap's entry, written to its end.
  ASSERT_TRUE(WaitFor([&] {
    log = FileText(dir_ / "trapd.log");
    const std::size_t second = log.find("enterprise=.1.3.6.1.4.1.9999.1");
    return second != std::string::npos && log.find("\nEND\n", second) != std::string::npos;
  })) << log;
  EXPECT_THAT(log,
              HasSubstr("TRAP agent=10.1.1.1 enterprise=." + std::string(kLinkDownEnterprise) +
                        " generic=2 specific=0\n.0.0 = STRING: \"ifOperStatus=2(down)\"\nEND\n"));
  // One binding "0.0" with the stored description, empty for a trap without bindings.
  EXPECT_THAT(
      log, HasSubstr("TRAP agent=10.2.2.2 enterprise=.1.3.6.1.4.1.9999.1 generic=6 specific=.17\n"
                     ".0.0 = \"\"\nEND\n"));
}

CVD_DB_TEST_ON_ALL_ENGINES(AlertViewerTest);

}  // namespace
}  // namespace cvd::e2e
