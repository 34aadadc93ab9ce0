// Database tests on every engine: each test gets a data source of its own.
//
//   class AlertTableTest : public cvd::db::testing::DatabaseTest {};
//   TEST_P(AlertTableTest, StoresARule) {
//     db().execute("INSERT INTO Trap_Action_Group (Description, Trap_ID) VALUES (?, ?)", {"a", 2});
//     ...
//   }
//   CVD_DB_TEST_ON_ALL_ENGINES(AlertTableTest);
//
// SQLite always runs. PostgreSQL runs when the environment names a server
// (CVD_TEST_PGHOST: host or socket folder, CVD_TEST_PGPORT, CVD_TEST_PGUSER; scripts/run-tests
// starts a throw-away cluster and sets them); otherwise its cases are skipped with a message.
// Programs started by a test see the same data source through TestDataSource::environment().
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "db/schema/schema.h"
#include "db/setup/setup.h"
#include "testsupport/temp_dir.h"

namespace cvd::db::testing {

// Makes `folder` an odbc.ini folder of a test's own, for ODBCSYSINI and ODBCINI: the installed
// drivers copied into odbcinst.ini (WriteDriverList) and an empty odbc.ini.
void PrepareOdbcFolder(const std::filesystem::path& folder);
// Writes `folder`/odbcinst.ini: the installed drivers (ODBCSYSINI's, else the system's) with
// their logs turned off.
void WriteDriverList(const std::filesystem::path& folder);
// A PostgreSQL database name no other test of this run uses.
std::string UniqueDatabaseName();
// The communication logs the PostgreSQL driver wrote for the process `pid` since `since`
// ("psqlodbc_<program>_<user><pid>.log", in /tmp whatever TMPDIR says), removed as they are
// found. Names carry only the pid, and other programs' logs lie in /tmp too: a file of an
// earlier process with the same pid is older than `since`.
std::vector<std::string> TakeDriverLogs(pid_t pid, std::filesystem::file_time_type since);

// Both engines, in a fixed order.
std::vector<Engine> TestEngines();
// The PostgreSQL server of this test run, if there is one.
std::optional<setup::PostgresServer> TestPostgresServer();
// "SQLite" or "PostgreSQL", for test names.
std::string EngineTestName(const ::testing::TestParamInfo<Engine>& info);

// A temporary folder with the user's odbc.ini (ODBCINI points at it while the object lives)
// and one data source registered there, on a fresh database that holds `schema`. ODBCSYSINI
// names one folder for the whole program with a copy of the installed drivers, since unixODBC
// keeps the first it sees. Any number of data sources, on either engine, may follow one
// another in one process. On PostgreSQL the database is a copy of a template database that
// holds the schema (made by the first case on that server, "cvdtemplate_..." after the
// schema's statements, and left there) and is dropped again at the end.
class TestDataSource {
 public:
  // Throws when the engine is not available (PostgreSQL without a server).
  explicit TestDataSource(Engine engine, const schema::Schema& schema = schema::EventDatabase(),
                          std::string name = "cvddb");
  // The same on a PostgreSQL server of the test's own (pg_cluster.h).
  explicit TestDataSource(const setup::PostgresServer& server,
                          const schema::Schema& schema = schema::EventDatabase(),
                          std::string name = "cvddb");
  ~TestDataSource();
  TestDataSource(const TestDataSource&) = delete;
  TestDataSource& operator=(const TestDataSource&) = delete;

  Engine engine() const { return engine_; }
  const std::string& name() const { return name_; }
  const std::filesystem::path& folder() const { return folder_.path(); }
  const Environment& odbc() const { return env_; }
  // What a program started by the test needs to find the data source.
  std::map<std::string, std::string> environment() const;
  // A new connection through the registered data source name.
  std::unique_ptr<Connection> connect() const;

 private:
  TestDataSource(Engine engine, std::optional<setup::PostgresServer> server,
                 const schema::Schema& schema, std::string name);

  cvd::testing::TempDir folder_;
  std::optional<cvd::testing::ScopedEnv> odbcIni_, odbcSysIni_;
  Environment env_;
  Engine engine_;
  std::string name_;
  std::optional<setup::PostgresServer> server_;
  std::string postgresDatabase_;
};

// Value-parameterised base: GetParam() is the engine; SetUp() makes the data source (or
// skips on an engine this run lacks) and opens db().
class DatabaseTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  TestDataSource& source() { return *source_; }
  Connection& db() { return *db_; }
  Engine engine() const { return GetParam(); }

 private:
  std::unique_ptr<TestDataSource> source_;
  std::unique_ptr<Connection> db_;
};

}  // namespace cvd::db::testing

namespace cvd::db {
// Shows the engine by name in test output.
inline void PrintTo(Engine engine, std::ostream* out) { *out << EngineName(engine); }
}  // namespace cvd::db

#define CVD_DB_TEST_ON_ALL_ENGINES(Suite)                                                          \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(::cvd::db::testing::TestEngines()), \
                           ::cvd::db::testing::EngineTestName)
