// The database size check against data sources registered in the test's own odbc.ini, the
// limit in the test's own registry store, and the real netsend program recording the
// warning in the test's state folder.
#include <gmock/gmock.h>
#include <unistd.h>

#include "db/setup/setup.h"
#include "db/testing/db_test.h"
#include "platform/netsend/net_send.h"
#include "platform/registry/registry.h"
#include "receiver/maintenance/db_size_check.h"
#include "receiver/tests/receiver_fixture.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test has its own temporary folder for the registry store, the log and the message file, so
// what Log() and Messages() return comes from that test alone.
class DbSizeCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfig(config_);
    CopyField(config_.dbName, "cvddb");
    log_.setFile(dir_ / "trapsinklog.txt");
    root_.emplace("CVD_ROOT", (dir_ / "root").string());
    netsend_.emplace(netsend::kProgramVariable, NETSEND_PROGRAM);
  }

  // The event database as the embedded SQLite file, with about `megabytes` MB of events.
  void MakeDatabase(int megabytes) {
    source_ = std::make_unique<db::testing::TestDataSource>(db::Engine::SQLite);
    auto connection = source_->connect();
    for (int i = 0; i < megabytes; ++i) {
      // A row of 1100000 bytes is a little more than one megabyte (1048576), so two rows make a
      // file past 2 MB yet short of 3, which the limits of 1 and 3 in the tests rely on.
      connection->execute("INSERT INTO Events_Table (LogTicks, Event_Description) VALUES (?, ?)",
                          {i, db::Memo{std::string(1100000, 'e')}});
    }
  }
  void SetLimit(const reg::Value& value) {
    reg::Key key;
    ASSERT_EQ(reg::Registry::Open(dir_ / "root")
                  .createKey(reg::Hive::LocalMachine, kCorvidaKey, reg::access::kAllAccess, key),
              win32::kErrorSuccess);
    ASSERT_EQ(key.set("MaxDBSize", value), win32::kErrorSuccess);
  }
  void SetSupportContact(const std::string& contact) {
    reg::Key key;
    reg::Registry::Open(dir_ / "root")
        .createKey(reg::Hive::LocalMachine, kCorvidaKey, reg::access::kAllAccess, key);
    key.set("SupportContact", reg::Value::String(contact));
  }
  std::string Messages() { return ReadText(netsend::MessageFile(dir_ / "root")); }
  std::string Log() { return ReadText(log_.file()); }

  cvd::testing::TempDir dir_;
  // Optional so that a test can replace a variable with emplace, which ends the old setting before
  // it makes the new one.
  std::optional<cvd::testing::ScopedEnv> root_, netsend_;
  std::unique_ptr<db::testing::TestDataSource> source_;
  QwrxConfig config_;
  ReceiverLog log_;
};

TEST_F(DbSizeCheckTest, WarnsWhenTheFileReachesTheLimit) {
  MakeDatabase(2);
  SetLimit(reg::Value::Dword(1));
  SetSupportContact("the help desk at extension 4321");
  ASSERT_EQ(CheckDbSize(config_, log_), kStatusSuccess);
  // The message is written by the netsend program, which may still be running when CheckDbSize
  // returns.
  ASSERT_TRUE(WaitFor([this] { return !Messages().empty(); }));
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_THAT(Messages(), HasSubstr(std::string("to ") + host + "\n"));
  EXPECT_THAT(Messages(),
              HasSubstr("Marlowen database file size has reached 2 MB. It is recommended that the "
                        "database be compacted. You could also consider upgrading to SQL Server "
                        "as your backend database (for details contact the help desk at "
                        "extension 4321).\n"));
}

TEST_F(DbSizeCheckTest, BelowTheLimitNothingIsSent) {
  MakeDatabase(2);
  // No Corvida key exists yet, so ReadSizeSettings returns the default without logging; the check
  // below that the log lacks MaxDBSize depends on that.
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusUnavailable);  // default limit 1024 MB
  SetLimit(reg::Value::Dword(3));
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusUnavailable);
  EXPECT_THAT(Log(), Not(HasSubstr("MaxDBSize")));
  // A limit that is no REG_DWORD is reported, and the default applies.
  SetLimit(reg::Value::String("1"));
  // Had the text been taken as 1 MB, the 2 MB file would have caused a message.
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusUnavailable);
  EXPECT_THAT(Log(), HasSubstr("::Error occured while querying MaxDBSize registry value\n"));
  EXPECT_EQ(Messages(), "");
}

TEST_F(DbSizeCheckTest, NetSendThatCannotStartIsReported) {
  MakeDatabase(2);
  SetLimit(reg::Value::Dword(1));
  // Only the program is exchanged: the file is still above the limit, so the check gets as far as
  // sending and fails there.
  netsend_.emplace(netsend::kProgramVariable, (dir_ / "no-such-netsend").string());
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusUnavailable);
  EXPECT_THAT(Log(), HasSubstr("::Net Send failed.\n"));
}

TEST_F(DbSizeCheckTest, OnlyTheEmbeddedDatabaseIsChecked) {
  MakeDatabase(2);
  SetLimit(reg::Value::Dword(1));
  // The 2 MB SQLite file and the limit of 1 stay in place, so it is the driver name that keeps the
  // message back.
  db::setup::RegisterDataSource({"cvdserver", db::setup::kPostgresDriver, {{"Database", "cvddb"}}},
                                db::setup::Scope::User);
  CopyField(config_.dbName, "cvdserver");
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusUnavailable);
  EXPECT_EQ(Messages(), "");
}

TEST_F(DbSizeCheckTest, UnknownDataSourceIsReported) {
  // No rows are needed, only a list of sources in which the asked name is missing: the look-up
  // ends at NotListed.
  MakeDatabase(0);
  CopyField(config_.dbName, "cvdelsewhere");
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusNoDataSource);
  EXPECT_THAT(Log(),
              HasSubstr("::Error occured while querying datasource driver registry value\n"));
}

TEST_F(DbSizeCheckTest, DataSourceWithoutFileIsReported) {
  MakeDatabase(0);
  // Has a section with a setting but no Database, so the look-up gets past the driver and stops at
  // NoDatabase.
  db::setup::RegisterDataSource({"cvdnofile", db::setup::kSqliteDriver, {{"Timeout", "5000"}}},
                                db::setup::Scope::User);
  CopyField(config_.dbName, "cvdnofile");
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusNoDataSource);
  EXPECT_THAT(Log(), HasSubstr("::Error occured while querying datasource DBQ registry value\n"));
}

TEST_F(DbSizeCheckTest, NoDataSourcesAtAllIsReported) {
  std::ofstream(dir_ / "odbc.ini").close();
  cvd::testing::ScopedEnv user("ODBCINI", (dir_ / "odbc.ini").string());
  cvd::testing::ScopedEnv system("ODBCSYSINI", dir_.path().string());
  EXPECT_EQ(CheckDbSize(config_, log_), kStatusNoDataSource);
  EXPECT_THAT(Log(), HasSubstr("::Error occured while opening datasource key\n"));
}

}  // namespace
}  // namespace cvd::receiver::testing
