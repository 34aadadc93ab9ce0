// The event database across an update: run without a database option, the install keeps the
// data source its installation registered and the database it names, on either engine; told
// to use another, it says which database the data source named before.
#include <gtest/gtest.h>

#include "db/odbc/connection.h"
#include "db/setup/setup.h"
#include "tests/install/installation.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;

class UpdatedDatabaseTest : public ::testing::TestWithParam<db::Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Engine::PostgreSQL) {
      server_ = db::testing::TestPostgresServer();
      if (!server_) GTEST_SKIP() << "no PostgreSQL server for this run (CVD_TEST_PGHOST)";
      database_ = db::testing::UniqueDatabaseName();
      engineArgs_ = {"--postgres", database_,     "--host", server_->host,
                     "--port",     server_->port, "--user", server_->user};
    }
  }
  void TearDown() override {
    if (database_.empty()) return;
    db::Environment env;
    db::setup::DropPostgresDatabase(env, *server_, database_);
  }

  // A connection through the installation's data source, as its programs make it.
  std::unique_ptr<db::Connection> Connect() const {
    return std::make_unique<db::Connection>(env_, "cvddb", std::chrono::seconds(5));
  }
  // A connection to the database the install was given, not through the data source (unixODBC
  // keeps what it read of odbc.ini for a while in the process, past an update).
  std::unique_ptr<db::Connection> ConnectToTheInstalled() const {
    const std::string source =
        server_ ? db::setup::PostgresDataSource("", *server_, database_).connectionString()
                : db::setup::SqliteDataSource("", tree_.state() / "cvddbv3.db").connectionString();
    return std::make_unique<db::Connection>(env_, source, std::chrono::seconds(5));
  }
  std::vector<std::string> Traps() const {
    std::vector<std::string> oids;
    for (const auto& row : Connect()->query("SELECT EnterpriseOid FROM EventTrap ORDER BY 1"))
      oids.push_back(row.text(0));
    return oids;
  }

  std::optional<db::setup::PostgresServer> server_;
  std::string database_;
  std::vector<std::string> engineArgs_;
  Installation tree_;
  // unixODBC reads the settings once a process, before the first connection.
  cvd::testing::ScopedEnv sys_{"ODBCSYSINI", tree_.odbc().string()};
  cvd::testing::ScopedEnv ini_{"ODBCINI", tree_.userOdbcIni().string()};
  db::Environment env_;
};

// The stored traps stay in view: the data source is as the install registered it, on the same
// engine, with the rows stored before, and stores there after the update.
TEST_P(UpdatedDatabaseTest, PlainUpdateKeepsTheDataSourceAndItsRows) {
  auto installed = tree_.install(engineArgs_);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  ConnectToTheInstalled()->execute("INSERT INTO EventTrap (EnterpriseOid, EventTime) VALUES (?, ?)",
                                   {"1.3.6.1.4.1.9.1", std::int64_t{1}});
  const std::string registered = FileText(tree_.odbc() / "odbc.ini");

  auto updated = tree_.install();
  ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  EXPECT_EQ(FileText(tree_.odbc() / "odbc.ini"), registered);
  EXPECT_EQ(Connect()->engine(), GetParam());
  Connect()->execute("INSERT INTO EventTrap (EnterpriseOid, EventTime) VALUES (?, ?)",
                     {"1.3.6.1.4.1.9.2", std::int64_t{2}});
  EXPECT_EQ(Traps(), (std::vector<std::string>{"1.3.6.1.4.1.9.1", "1.3.6.1.4.1.9.2"}));
  EXPECT_EQ(ConnectToTheInstalled()->queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0), 2);
  // No other database was made beside it.
  if (GetParam() == db::Engine::PostgreSQL) {
    EXPECT_FALSE(fs::exists(tree_.state() / "cvddbv3.db"));
  }
  EXPECT_EQ(updated.out.find("data source cvddb now names another database"), std::string::npos)
      << updated.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, UpdatedDatabaseTest,
                         ::testing::ValuesIn(db::testing::TestEngines()),
                         db::testing::EngineTestName);

}  // namespace
}  // namespace cvd::install::testing
