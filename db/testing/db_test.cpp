#include "db/testing/db_test.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace cvd::db::testing {

namespace {

constexpr const char* kSystemDriverList = "/etc/odbcinst.ini";

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

void PrepareOdbcFolder(const std::filesystem::path& folder) {
  std::filesystem::path from = kSystemDriverList;
  if (const char* sys = std::getenv("ODBCSYSINI"); sys && *sys)
    from = std::filesystem::path(sys) / "odbcinst.ini";
  std::filesystem::copy_file(from, folder / "odbcinst.ini",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "odbc.ini", std::ios::app);
}

namespace {

// The folder ODBCSYSINI names for the whole test program: the installed drivers (odbcinst.ini)
// and the system data sources (odbc.ini). unixODBC reads that setting once and keeps the folder
// for the life of the process, so every data source of the program shares it; each data source
// has a user odbc.ini of its own (ODBCINI), which unixODBC reads afresh.
const std::filesystem::path& DriverFolder() {
  static const cvd::testing::TempDir folder;
  static const bool filled = [] {
    PrepareOdbcFolder(folder.path());
    return true;
  }();
  (void)filled;
  return folder.path();
}

// Makes the test's database on the server. PostgreSQL 15 writes a new database's copy of
// its template through the write-ahead log by default; on the tests' cluster a plain copy of
// the template's files (STRATEGY FILE_COPY) takes a tenth of that, and a run makes hundreds of
// these databases. The suite's own set-up (setup::CreatePostgresDatabase, which the set-up
// tests cover) keeps the server's default. A server before 15 knows no STRATEGY.
void CreateTestDatabase(const Environment& env, const setup::PostgresServer& server,
                        const std::string& database) {
  const std::string maintenance =
      setup::PostgresDataSource("maintenance", server, "postgres").connectionString();
  Connection db(env, maintenance, std::chrono::seconds(5));
  const std::string create = "CREATE DATABASE \"" + database +
                             "\" ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0";
  if (db.queryOne("SELECT CASE WHEN current_setting('server_version_num')::int >= 150000 "
                  "THEN 1 ELSE 0 END")
          ->int64(0) == 1)
    db.execute(create + " STRATEGY FILE_COPY");
  else
    db.execute(create);
}

}  // namespace

std::string UniqueDatabaseName() {
  static std::atomic<int> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return "cvdtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
         std::to_string(now % 1000000);
}

std::vector<Engine> TestEngines() { return {Engine::SQLite, Engine::PostgreSQL}; }

std::optional<setup::PostgresServer> TestPostgresServer() {
  const char* host = std::getenv("CVD_TEST_PGHOST");
  if (!host || !*host) return std::nullopt;
  setup::PostgresServer server;
  server.host = host;
  server.port = EnvOr("CVD_TEST_PGPORT", "5432");
  server.user = EnvOr("CVD_TEST_PGUSER", "postgres");
  return server;
}

std::string EngineTestName(const ::testing::TestParamInfo<Engine>& info) {
  return std::string(EngineName(info.param));
}

TestDataSource::TestDataSource(Engine engine, const schema::Schema& schema, std::string name)
    : TestDataSource(engine, engine == Engine::PostgreSQL ? TestPostgresServer() : std::nullopt,
                     schema, std::move(name)) {}

TestDataSource::TestDataSource(const setup::PostgresServer& server, const schema::Schema& schema,
                               std::string name)
    : TestDataSource(Engine::PostgreSQL, server, schema, std::move(name)) {}

TestDataSource::TestDataSource(Engine engine, std::optional<setup::PostgresServer> server,
                               const schema::Schema& schema, std::string name)
    : engine_(engine), name_(std::move(name)), server_(std::move(server)) {
  // No system data source of an earlier case is left for this one.
  std::ofstream(DriverFolder() / "odbc.ini", std::ios::trunc);
  std::ofstream(folder_.path() / "odbc.ini", std::ios::app);
  odbcSysIni_.emplace("ODBCSYSINI", DriverFolder().string());
  odbcIni_.emplace("ODBCINI", (folder_.path() / "odbc.ini").string());

  setup::DataSource source;
  if (engine == Engine::PostgreSQL) {
    if (!server_) throw DbError("no PostgreSQL server for tests (CVD_TEST_PGHOST)", Diagnostic{});
    postgresDatabase_ = UniqueDatabaseName();
    CreateTestDatabase(env_, *server_, postgresDatabase_);
    source = setup::PostgresDataSource(name_, *server_, postgresDatabase_);
  } else {
    source = setup::SqliteDataSource(name_, folder_.path() / (name_ + ".db"));
  }
  setup::CreateSchema(env_, source, schema);
  setup::RegisterDataSource(source, setup::Scope::User);
}

TestDataSource::~TestDataSource() {
  if (server_ && !postgresDatabase_.empty()) {
    try {
      setup::DropPostgresDatabase(env_, *server_, postgresDatabase_);
    } catch (const DbError&) {
      // The throw-away cluster goes with the test run anyway.
    }
  }
}

std::map<std::string, std::string> TestDataSource::environment() const {
  return {{"ODBCSYSINI", DriverFolder().string()},
          {"ODBCINI", (folder_.path() / "odbc.ini").string()}};
}

std::unique_ptr<Connection> TestDataSource::connect() const {
  return std::make_unique<Connection>(env_, name_, std::chrono::seconds(5));
}

void DatabaseTest::SetUp() {
  if (GetParam() == Engine::PostgreSQL && !TestPostgresServer()) {
    GTEST_SKIP()
        << "PostgreSQL: no server for this run (set CVD_TEST_PGHOST, as scripts/run-tests does)";
  }
  source_ = std::make_unique<TestDataSource>(GetParam());
  db_ = source_->connect();
}

void DatabaseTest::TearDown() {
  db_.reset();
  source_.reset();
}

}  // namespace cvd::db::testing

// The PostgreSQL driver keeps a little memory of every statement the server refused and never
// frees it. That is the driver's, not ours: the leak checker of sanitizer builds skips it.
extern "C" const char* __lsan_default_suppressions() { return "leak:psqlodbcw.so\n"; }
