#include "db/testing/db_test.h"

#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace cvd::db::testing {

namespace {

constexpr const char* kSystemDriverList = "/etc/odbcinst.ini";

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

void WriteDriverList(const std::filesystem::path& folder) {
  std::filesystem::path from = kSystemDriverList;
  if (const char* sys = std::getenv("ODBCSYSINI"); sys && *sys)
    from = std::filesystem::path(sys) / "odbcinst.ini";
  std::ifstream in(from);
  if (!in) throw std::runtime_error("cannot read the list of drivers " + from.string());
  // Debian registers the PostgreSQL drivers with their communication log on, which leaves a
  // psqlodbc_<program>_<user><pid>.log in /tmp for every process that connects, as does the
  // debug log where it is on: the copy turns both off for every driver.
  std::ofstream out(folder / "odbcinst.ini", std::ios::trunc);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    std::string key = line.substr(0, equals);
    std::erase_if(key, [](unsigned char c) { return std::isspace(c); });
    if (equals != std::string::npos)
      for (const char* log : {"CommLog", "Debug"})
        if (strcasecmp(key.c_str(), log) == 0) line = std::string(log) + "=0";
    out << line << '\n';
  }
}

void PrepareOdbcFolder(const std::filesystem::path& folder) {
  WriteDriverList(folder);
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

// Makes a database on the server that is a copy of `from`. PostgreSQL 15 writes a new
// database's copy of its template through the write-ahead log by default; on the tests' cluster
// a plain copy of the template's files (STRATEGY FILE_COPY) takes a tenth of that, and a run
// makes hundreds of these databases. The suite's own set-up (setup::CreatePostgresDatabase,
// which the set-up tests cover) keeps the server's default. A server before 15 knows no
// STRATEGY.
void CopyDatabase(Connection& maintenance, const std::string& database, const std::string& from) {
  const std::string create = "CREATE DATABASE \"" + database +
                             "\" ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE \"" + from +
                             "\"";
  if (maintenance
          .queryOne("SELECT CASE WHEN current_setting('server_version_num')::int >= 150000 "
                    "THEN 1 ELSE 0 END")
          ->int64(0) == 1)
    maintenance.execute(create + " STRATEGY FILE_COPY");
  else
    maintenance.execute(create);
}

// The template database that holds `schema`, named after the statements that make it (a
// changed schema gets a template of its own).
std::string TemplateName(const schema::Schema& schema) {
  std::string statements;
  for (const auto& sql : schema::PrepareStatements(Engine::PostgreSQL)) statements += sql + ";\n";
  for (const auto& table : schema.tables)
    for (const auto& sql : schema::CreateTableStatements(table, Engine::PostgreSQL))
      statements += sql + ";\n";
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (unsigned char c : statements) hash = (hash ^ c) * 1099511628211ULL;
  char name[40];
  std::snprintf(name, sizeof name, "cvdtemplate_%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// Makes the template of `schema` on the server unless it is there: a database under a name of
// this process's own, the schema applied, then renamed, so that a template under the final
// name is always whole. Programs that start at once take turns on an advisory lock, and the
// second finds the first's template. The templates stay on the server (the run's cluster is
// thrown away with them).
std::string TemplateOf(const Environment& env, const setup::PostgresServer& server,
                       Connection& maintenance, const schema::Schema& schema) {
  const std::string name = TemplateName(schema);
  const auto exists = [&] {
    return maintenance.queryOne("SELECT 1 FROM pg_database WHERE datname = ?", {name}).has_value();
  };
  if (exists()) return name;
  // Held until the end of this function; the server also lets go of it when the connection
  // closes.
  struct TemplateLock {
    explicit TemplateLock(Connection& db) : db(db) {
      db.queryOne("SELECT pg_advisory_lock(74061)");
    }
    ~TemplateLock() {
      try {
        db.queryOne("SELECT pg_advisory_unlock(74061)");
      } catch (const DbError&) {
        // A lost connection has let go of it already.
      }
    }
    Connection& db;
  } lock(maintenance);  // 74061: any number no other test locks
  if (!exists()) {
    const std::string building = name + "_" + std::to_string(getpid());
    CopyDatabase(maintenance, building, "template0");
    try {
      setup::CreateSchema(env, setup::PostgresDataSource("template", server, building), schema);
      maintenance.execute("ALTER DATABASE \"" + building + "\" RENAME TO \"" + name + "\"");
    } catch (const DbError&) {
      try {
        setup::DropPostgresDatabase(env, server, building);
      } catch (const DbError&) {
        // The first error is the one to report.
      }
      throw;
    }
  }
  return name;
}

// Makes the test's database on the server, holding `schema`: a copy of the schema's template,
// which saves each case the dozens of catalog look-ups and statements of applying it.
void CreateTestDatabase(const Environment& env, const setup::PostgresServer& server,
                        const std::string& database, const schema::Schema& schema) {
  Connection maintenance(
      env, setup::PostgresDataSource("maintenance", server, "postgres").connectionString(),
      std::chrono::seconds(5));
  CopyDatabase(maintenance, database, TemplateOf(env, server, maintenance, schema));
}

}  // namespace

std::string UniqueDatabaseName() {
  static std::atomic<int> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return "cvdtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
         std::to_string(now % 1000000);
}

std::vector<std::string> TakeDriverLogs(pid_t pid, std::filesystem::file_time_type since) {
  std::vector<std::string> found;
  const std::string tail = std::to_string(pid) + ".log";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("psqlodbc_", 0) != 0 || name.size() <= tail.size() + 9) continue;
    if (name.compare(name.size() - tail.size(), tail.size(), tail) != 0) continue;
    if (std::isdigit(static_cast<unsigned char>(name[name.size() - tail.size() - 1]))) continue;
    std::error_code timeError;
    auto written = std::filesystem::last_write_time(entry.path(), timeError);
    if (timeError || written < since) continue;
    found.push_back(name);
    std::filesystem::remove(entry.path(), error);
  }
  return found;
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
    CreateTestDatabase(env_, *server_, postgresDatabase_, schema);
    source = setup::PostgresDataSource(name_, *server_, postgresDatabase_);
  } else {
    source = setup::SqliteDataSource(name_, folder_.path() / (name_ + ".db"));
    setup::CreateSchema(env_, source, schema);
  }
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
