// The trap manager as installed: KxReceiver, registered by scripts/install, started through
// the installed kxsc with the source and build trees out of sight, stores a trap sent by
// net-snmp's snmptrap; the uninstall then stops it and takes the installation away, keeping
// the settings and the database with the trap in it.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "db/odbc/connection.h"
#include "db/setup/setup.h"
#include "receiver/core/pacing_clock.h"
#include "tests/install/hidden_build.h"
#include "tests/install/installation.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"
#include "testsupport/wait_for.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;
using cvd::testing::WaitUntil;

class InstalledReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = CannotHideTheBuild(); !why.empty()) GTEST_SKIP() << why;
    // The receiver takes the trap port of trapsink.ini (162 for root) in a network of its own.
    if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
    auto installed = tree_.install();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }
  void TearDown() override {
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }

  std::string Log() const { return FileText(tree_.bin() / "trapsinklog.txt"); }
  std::int64_t StoredTraps() const {
    cvd::testing::ScopedEnv sys("ODBCSYSINI", tree_.odbc().string());
    cvd::testing::ScopedEnv ini("ODBCINI", (tree_.odbc() / "odbc.ini").string());
    db::Environment env;
    db::Connection connection(env, "cvddb", std::chrono::seconds(5));
    return connection.queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0);
  }

  Installation tree_;
};

TEST_F(InstalledReceiverTest, StoresATrapAndLeavesWithTheUninstall) {
  std::smatch port;
  std::string ini = FileText(tree_.bin() / "trapsink.ini");
  ASSERT_TRUE(std::regex_search(ini, port, std::regex("traps_port = (\\d+)"))) << ini;

  // The receiver spaces out the start of its threads over about 13 seconds; here they pass at
  // a tenth of a second to the second (the service inherits the variable).
  auto environment = tree_.environment();
  environment[receiver::kPacingSecondVariable] = "100";
  auto started =
      RunWithoutTheBuild((tree_.bin() / "kxsc").string(), {"start", "KxReceiver"}, environment);
  ASSERT_EQ(started.exitCode, 0) << started.out << started.err;
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::string log = Log();
        return log.find("Listening for traps.") != std::string::npos &&
               log.find("Started DB Action Thread...") != std::string::npos;
      },
      std::chrono::seconds(90)))
      << Log();

  auto sent = RunProgram("/usr/bin/snmptrap",
                         {"-M", "/nonexistent", "-m", "", "-v1", "-c", "public",
                          "127.0.0.1:" + port[1].str(), "1.3.6.1.4.1.8072.3.2.10", "127.0.0.1", "6",
                          "17", "", "1.3.6.1.2.1.1.5.0", "s", "from the installed tree"},
                         {{"MIBS", ""}});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  ASSERT_TRUE(WaitUntil([&] { return StoredTraps() == 1; }, std::chrono::seconds(60))) << Log();

  auto removed = tree_.uninstall();
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_TRUE(WaitUntil(
      [&] {
        return cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()).empty();
      },
      std::chrono::seconds(30)));
  EXPECT_FALSE(fs::exists(tree_.bin() / "sinkhost"));
  EXPECT_FALSE(fs::exists(tree_.bin() / "trapsinklog.txt"));
  EXPECT_TRUE(fs::exists(tree_.bin() / "trapsink.ini"));
  // The data source went with the suite; the database stays, with the trap.
  EXPECT_EQ(FileText(tree_.odbc() / "odbc.ini").find("[cvddb]"), std::string::npos);
  cvd::testing::ScopedEnv sys("ODBCSYSINI", tree_.odbc().string());
  db::Environment env;
  db::Connection kept(
      env, db::setup::SqliteDataSource("kept", tree_.state() / "cvddbv3.db").connectionString(),
      std::chrono::seconds(5));
  EXPECT_EQ(kept.queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0), 1);
}

}  // namespace
}  // namespace cvd::install::testing
