// The mailed report as a real SMTP server (aiosmtpd) receives it through libcvdMail.so, on
// port 25 of a network of its own; without a mail account, the desktop's composer.
#include <gtest/gtest.h>

#include "libs/mail/tests/smtp_peers.h"
#include "suite/support/summary_logic.h"
#include "testsupport/veth_network.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::support {
namespace {

using reg::Hive;
using reg::Value;

class ReportMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReportFields& r = state_.report;
    r.gSelectedProduct = r.gProductName = "Tidemark? for SNMP";
    r.gProductVersion = " - ";
    r.gUserName = "Ann Lee";
    r.gUserEmail = "ann@example.org";
    r.gProblemSeverity = "High";
    r.gProblemTitle = "Traps lost";
    r.gProblemDescr = "No traps since noon";
    r.gLogFilePath = "/nonexistent";
  }
  void account() {
    const char* manager = "Software\\Microsoft\\Internet Account Manager";
    ASSERT_TRUE(
        registry_.set(Hive::CurrentUser, manager, "Default Mail Account", Value::String("Work")));
    std::string work = std::string(manager) + "\\Accounts\\Work";
    ASSERT_TRUE(registry_.set(Hive::CurrentUser, work, "SMTP Server", Value::String("127.0.0.1")));
    ASSERT_TRUE(registry_.set(Hive::CurrentUser, work, "SMTP Email Address",
                              Value::String("ann@example.org")));
  }

  ui::testing::TempRegistry registry_;
  WizardState state_;
  SystemFacts facts_;
  ui::testing::ScriptedPrompt prompt_;
  ui::testing::RecordingLauncher launcher_;
  DesktopMailer mailer_{launcher_, CVD_MAIL_LIBRARY};
  SummaryLogic logic_{state_, facts_, prompt_, mailer_, "support@example.org"};
};

TEST_F(ReportMailTest, ReportArrivesThroughTheDefaultAccount) {
  if (auto why = cvd::testing::VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  account();
  cvd::testing::VethNetwork network({});
  mail::testing::AiosmtpdPeer peer("127.0.0.1", 25,
                                   {"/usr/sbin/ip", "netns", "exec", network.station()});
  SummaryValues values = logic_.load();
  std::string body = SummaryLogic::mailBodyText(values);
  bool sent = false;
  cvd::testing::VethNetwork::RunIn(network.station(), [&] { sent = logic_.email(values); });
  EXPECT_TRUE(sent);
  EXPECT_EQ(peer.envelope(1), "ann@example.org\nsupport@example.org\n");
  std::string data = peer.data(1);
  EXPECT_NE(data.find("\r\nSubject: Traps lost\r\n"), std::string::npos) << data;
  std::size_t text = data.find("\r\n\r\n");
  ASSERT_NE(text, std::string::npos);
  EXPECT_EQ(data.substr(text + 4, body.size()), body);
  EXPECT_TRUE(launcher_.launches().empty());
  EXPECT_EQ(state_.report.gProblemTitle, "");
}

TEST_F(ReportMailTest, WithoutAnAccountTheComposerGetsTheReport) {
  cvd::testing::TempDir logs;
  std::ofstream(logs.path() / "YqsServ.LOG") << "log\n";
  state_.report.gLogFilePath = logs.path().string();
  SummaryValues values = logic_.load();
  EXPECT_TRUE(logic_.email(values));
  ASSERT_EQ(launcher_.launches().size(), 1u);
  std::string body = SummaryLogic::mailBodyText(values) + "\r\n\r\n";
  EXPECT_EQ(launcher_.launches()[0].argv,
            (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "Traps lost", "--body",
                                      body, "--attach", (logs.path() / "YqsServ.LOG").string(),
                                      "support@example.org"}));

  // A composer that cannot be started leaves the report as it was.
  launcher_.failWith("xdg-email", 2);
  state_.report.gProblemTitle = "Traps lost";
  prompt_.expect({kSupportTitle, kMailClientMissing, ui::Icon::Information});
  EXPECT_FALSE(logic_.email(values));
  prompt_.verify();
  EXPECT_EQ(state_.report.gProblemTitle, "Traps lost");
}

}  // namespace
}  // namespace cvd::support
