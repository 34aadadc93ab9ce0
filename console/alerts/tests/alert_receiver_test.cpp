// The alert windows against the running receiver service: an alert written through the alert
// list, its configuration dialog and the action dialog acts on the next matching snmptrap
// once the list has closed: the mail reaches a local SMTP server (aiosmtpd) and the custom
// program runs once with its arguments intact.
#include <sys/stat.h>

#include <QComboBox>
#include <QDialog>

#include "console/alerts/alert_windows.h"
#include "libs/mail/tests/smtp_peers.h"
#include "tests/e2e/receiver_service_fixture.h"
#include "testsupport/shell_quote.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/window_harness.h"

namespace cvd::e2e {
namespace {

using ::testing::HasSubstr;
using ui::testing::FormDriver;

constexpr char kLinkDownEnterprise[] = "1.3.6.1.4.1.8072.3.2.10";

class AlertDialogsReceiverTest : public ReceiverServiceTest {
 protected:
  // A program in a folder whose name holds a blank, appending its arguments ("|"-separated)
  // as one line to a file.
  std::filesystem::path CustomProgram() {
    std::filesystem::create_directories(dir_ / "night shift");
    auto script = dir_ / "night shift" / "on-alert";
    std::ofstream(script) << "#!/bin/sh\nline=\nfor a in \"$@\"; do line=\"$line$a|\"; done\n"
                          << "printf '%s\\n' \"$line\" >> "
                          << cvd::testing::ShellQuote((dir_ / "runs.out").string()) << "\n";
    chmod(script.c_str(), 0755);
    return script;
  }
};

TEST_P(AlertDialogsReceiverTest, AnAlertWrittenByTheDialogsFiresInTheRunningReceiver) {
  mail::testing::AiosmtpdPeer smtp("127.0.0.1", 25);
  const std::string program = CustomProgram().string();
  StartReceiver();

  ui::testing::WindowHarness h;
  traps::TrapCaches caches(db());
  alerts::AlertListState state;
  auto list = alerts::MakeAlertList({h.services(), db(), caches,
                                     [] {
                                       return mail::MailAccount{"noc@example.test", "127.0.0.1"};
                                     }},
                                    state, alerts::RegistryDwordWriter(*registry_));
  h.dialogs.expect("frmAlerts", [](QDialog& shown) {
    FormDriver form(shown);
    form.click("cmdAdd");
    form.click("cmdOK");
  });
  h.dialogs.expect("frmAlertCnfg", [](QDialog& shown) {
    FormDriver form(shown);
    form.type("txtAlertDesc", "Link down");
    form.choose("cboGeneric", "linkDown");
    form.click("chkEmail");
    form.click("chkCustom");
    form.click("cmdOK");
  });
  h.dialogs.expect("frmActions", [](QDialog& shown) {
    FormDriver form(shown);
    form.type("txtSubject", "Link lost");
    form.click("cmdOK");
  });
  h.dialogs.expect("frmActions", [&program](QDialog& shown) {
    FormDriver form(shown);
    form.control<QComboBox>("cboCustom").setEditText(QString::fromStdString(program));
    form.click("cmdOK");
  });
  h.dialogs.run(*list);
  h.dialogs.verify();
  // Closing the list asked the receiver to reload; it does when it next looks for work.
  EXPECT_EQ(ActionUpdateFlag(), 1u);

  ASSERT_EQ(
      TrapV1({kLinkDownEnterprise, "10.1.1.1", "2", "0", "", "1.3.6.1.2.1.2.2.1.8.0", "i", "2"})
          .exitCode,
      0);
  ASSERT_EQ(TrapV1({kLinkDownEnterprise, "10.1.1.3", "0", "0", ""}).exitCode, 0);  // no match
  ASSERT_TRUE(WaitFor([this] { return Count("EventTrap") == 2; })) << Log();
  ASSERT_TRUE(WaitFor([&] {
    return !smtp.data(1).empty() && cvd::testing::FinishedLines(dir_ / "runs.out").size() == 1;
  })) << Log();
  EXPECT_EQ(smtp.envelope(1), "Kestrion@127.0.0.1\nnoc@example.test\n");
  EXPECT_THAT(smtp.data(1), HasSubstr("Subject: Alert from 10.1.1.1. Link lost"));
  EXPECT_TRUE(smtp.data(2).empty());
  EXPECT_EQ(cvd::testing::FinishedLines(dir_ / "runs.out"),
            std::vector<std::string>{"10.1.1.1|" + std::string(kLinkDownEnterprise) +
                                     "|public|linkDown|0|"});
  EXPECT_EQ(ActionUpdateFlag(), 0u);
}

CVD_DB_TEST_ON_ALL_ENGINES(AlertDialogsReceiverTest);

}  // namespace
}  // namespace cvd::e2e
