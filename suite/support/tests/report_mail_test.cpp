// The mailed report: handed to the desktop's mail composer first (a stand-in xdg-email that
// records what it was given and answers as told), and only where the desktop has none sent
// through libcvdMail.so to a real SMTP server (aiosmtpd on port 25 of a network of its own),
// which may also refuse it.
#include <gtest/gtest.h>

#include <optional>

#include "libs/mail/tests/smtp_peers.h"
#include "suite/support/summary_logic.h"
#include "testsupport/shell_quote.h"
#include "testsupport/temp_dir.h"
#include "testsupport/veth_network.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/stub_opener.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::support {
namespace {

namespace fs = std::filesystem;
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
    std::ofstream(logs_ / "YqsServ.LOG") << "log\n";
    r.gLogFilePath = logs_.path().string();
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
  // The desktop's composer: writes its arguments down and ends with `exitCode` (xdg-email
  // ends with 3 where the desktop has no mail program).
  fs::path composer(int exitCode) {
    fs::path script = bin_ / ("xdg-email-" + std::to_string(exitCode));
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > "
                          << cvd::testing::ShellQuote(composed_.string()) << "\nexit " << exitCode
                          << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::vector<std::string> composedArguments() {
    std::vector<std::string> arguments;
    std::string text = cvd::testing::FileText(composed_);
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1)
      arguments.push_back(text.substr(start, end - start));
    return arguments;
  }
  bool email(const fs::path& composerProgram, const std::string& to = "support@example.org") {
    DesktopMailer mailer(launcher_, composerProgram.string(), CVD_MAIL_LIBRARY);
    SummaryLogic logic(state_, facts_, prompt_, mailer, to);
    values_ = logic.load();
    return logic.email(values_);
  }

  ui::testing::TempRegistry registry_;
  WizardState state_;
  SystemFacts facts_;
  ui::testing::ScriptedPrompt prompt_;
  ui::ProcessLauncher launcher_;
  cvd::testing::TempDir logs_, bin_;
  fs::path composed_ = bin_ / "composed";
  SummaryValues values_;
};

// With a mail program on the desktop the report goes to it, with its log files, for the user
// to review as its text asks, even when a default mail account could send it at once. The
// composer writes its own line ends, so its text has bare LFs (CR LF would double every line).
// It is the xdg-email found along PATH, as the desktop's opener is.
TEST_F(ReportMailTest, TheComposerGetsTheReportFirst) {
  account();
  cvd::testing::TempDir desktop;
  fs::copy_file(composer(0), desktop / "xdg-email");
  cvd::testing::ScopedEnv path("PATH", desktop.path().string() + ":" + std::getenv("PATH"));
  EXPECT_TRUE(email(ui::kMailComposer));
  std::string body = SummaryLogic::mailBodyText(values_) + "\r\n\r\n";
  ASSERT_NE(body.find("\r\n"), std::string::npos);
  for (std::size_t at; (at = body.find("\r\n")) != std::string::npos;) body.erase(at, 1);
  EXPECT_EQ(
      composedArguments(),
      (std::vector<std::string>{"--utf8", "--subject", "Traps lost", "--body", body, "--attach",
                                (logs_ / "YqsServ.LOG").string(), "support@example.org"}));
  EXPECT_EQ(state_.report.gProblemTitle, "");
}

// Without a composer and without a mail account nothing can take the report: the window and
// the report stay, and the box says what failed and what to install: xdg-email itself where it
// is missing, a mail program where it found none (3) or the one it found failed (4). Only
// without a composer is the default account tried, and then its lack is said too.
TEST_F(ReportMailTest, NoRouteSaysWhatFailedAndWhatToInstall) {
  const std::string noMailProgram =
      "Please install a mail program (Debian package thunderbird, for one).";
  const std::string noAccount = "\rNor is there a default mail account to send it through.";
  struct Case {
    std::optional<int> composerExit;  // none: no xdg-email along PATH
    std::string why;
  } cases[] = {
      {std::nullopt,
       "The program 'xdg-email' was not found. It opens new mails in the desktop's mail program "
       "(Debian package xdg-utils)." +
           noAccount},
      {3, "The program 'xdg-email' found no program to open it with (exit status 3). " +
              noMailProgram + noAccount},
      {4, "The program 'xdg-email' could not open it (exit status 4). " + noMailProgram},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<ui::testing::StubOpener> desktop;
    std::optional<cvd::testing::ScopedEnv> bare;
    if (c.composerExit)
      desktop.emplace(*c.composerExit, ui::kMailComposer);
    else
      bare.emplace("PATH", bin_.path().string());
    prompt_.expect(
        {kSupportTitle, std::string(kMailClientMissing) + "\r" + c.why, ui::Icon::Information});
    EXPECT_FALSE(email(ui::kMailComposer));
    prompt_.verify();
    EXPECT_EQ(state_.report.gProblemTitle, "Traps lost");
  }
}

// Where the desktop has no composer, the default account sends the report, and the user is
// told where it went and that its log files did not go with it; a server that refuses it is
// named, and the report stays.
TEST_F(ReportMailTest, WithoutAComposerTheAccountSendsItOrTheServerIsNamed) {
  if (auto why = cvd::testing::VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  account();
  cvd::testing::VethNetwork network({});
  mail::testing::AiosmtpdPeer peer("127.0.0.1", 25,
                                   {"/usr/sbin/ip", "netns", "exec", network.station()});
  bool sent = false;
  prompt_.expect({kSupportTitle,
                  "The problem report has been sent to 'support@example.org' through the mail "
                  "server '127.0.0.1'.\rIts log files could not go with it: please send them in a "
                  "mail of your own.",
                  ui::Icon::Information});
  cvd::testing::VethNetwork::RunIn(network.station(), [&] { sent = email(composer(3)); });
  prompt_.verify();
  EXPECT_TRUE(sent);
  EXPECT_EQ(peer.envelope(1), "ann@example.org\nsupport@example.org\n");
  std::string data = peer.data(1);
  EXPECT_NE(data.find("\r\nSubject: Traps lost\r\n"), std::string::npos) << data;
  std::size_t text = data.find("\r\n\r\n");
  ASSERT_NE(text, std::string::npos);
  const std::string body = SummaryLogic::mailBodyText(values_);
  EXPECT_EQ(data.substr(text + 4, body.size()), body);
  EXPECT_EQ(state_.report.gProblemTitle, "");

  // The server refuses the recipient: said, with the server's name, and nothing is lost.
  state_.report.gProblemTitle = "Traps lost";
  prompt_.expect({kSupportTitle,
                  "The mail server '127.0.0.1' refused the problem report.\rThe report was not "
                  "sent. Please check the mail server of your default mail account, or save the "
                  "report and send it yourself.",
                  ui::Icon::Warning});
  cvd::testing::VethNetwork::RunIn(network.station(),
                                   [&] { sent = email(bin_ / "missing", "support@refused.test"); });
  prompt_.verify();
  EXPECT_FALSE(sent);
  EXPECT_EQ(state_.report.gProblemTitle, "Traps lost");
}

}  // namespace
}  // namespace cvd::support
