/*
 * Runs cvddb-create as a separate process against the fixture's temporary folder and judges it by
 * exit code, printed text, the odbc.ini files it leaves and the rows read back. Tool() and Isql()
 * get the same ODBCSYSINI and ODBCINI, so a run and its check share their state through files. The
 * order of runs inside a test matters, as a later run meets the database and entries of an earlier
 * one. The PostgreSQL tests are skipped without a server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"
#include "db/tool/tests/tool_test.h"

namespace {

using namespace cvd::db;
using cvd::db::testing::ToolTest;
using cvd::testing::ScopedEnv;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(ToolTest, CreatesSqliteDatabaseAndDataSourceThatIsqlCanQuery) {
  auto created = Tool({"--sqlite", (dir / "data" / "cvddb.db").string()});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_THAT(created.out, HasSubstr("created SQLite database"));
  EXPECT_THAT(created.out, HasSubstr("registered system data source \"cvddb\""));
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "cvddb.db"));

  std::string text = ReadFile(dir / "odbc.ini");
  EXPECT_THAT(text, HasSubstr("[cvddb]"));
  EXPECT_THAT(text, HasSubstr("JournalMode"));
  EXPECT_THAT(text, HasSubstr("5000"));

  auto insert = Isql("cvddb", "INSERT INTO EventTrap (EventTime, Source) VALUES (77, '10.1.1.1')");
  ASSERT_EQ(insert.exitCode, 0) << insert.out << insert.err;
  auto query = Isql("cvddb", "SELECT EventTime, Source, EventAck FROM EventTrap");
  ASSERT_EQ(query.exitCode, 0) << query.out << query.err;
  EXPECT_THAT(query.out, HasSubstr("77|10.1.1.1|0"));
  auto wal = Isql("cvddb", "PRAGMA journal_mode");
  EXPECT_THAT(wal.out, HasSubstr("wal"));

  // A second run leaves the data alone and says so.
  auto again = Tool({"--sqlite", (dir / "data" / "cvddb.db").string()});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("already holds every table; its data was left alone"));
  EXPECT_THAT(Isql("cvddb", "SELECT COUNT(*) FROM EventTrap").out, HasSubstr("1"));
}

// A database file that is a link or has another name is refused, whether it is to be registered
// or is the one a registered data source names: nothing is written where it leads, nor made
// there, and no data source is registered or changed.
TEST_F(ToolTest, RefusesADatabaseFileThatIsALinkOrHasOtherNames) {
  // Holds nothing but the target, so that a journal or other file made beside it shows up in the
  // listing below.
  const std::filesystem::path elsewhere = dir / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  const auto file = dir / "cvddb.db";
  const std::string registered =
      "[ODBC Data Sources]\ncvddb = SQLite3\n\n[cvddb]\n"
      "Driver = SQLite3\nDatabase = " +
      file.string() + "\n";
  // Six rounds in one folder: three kinds of link, with the path taken from the command line or
  // from odbc.ini.
  for (const std::string planted : {"link", "dangling link", "hard link"})
    for (const std::string mode : {"--sqlite", "--registered"}) {
      SCOPED_TRACE(planted + ", " + mode);
      // The temporary stream truncates the file and closes at the end of the statement, so the
      // tool reads this round's text alone.
      std::ofstream(dir / "odbc.ini") << (mode == "--registered" ? registered : "");
      const auto target = elsewhere / "target";
      // Removing a symbolic link leaves its target, so that goes separately; a path that is not
      // there, as in the first round, is no error.
      std::filesystem::remove(file);
      std::filesystem::remove(target);
      // To SQLite an empty file is a valid empty database, so in the plain link case the content
      // gives no ground for a refusal, just the link.
      if (planted != "dangling link")
        std::ofstream(target) << (planted == "hard link" ? "text" : "");
      if (planted == "hard link")
        std::filesystem::create_hard_link(target, file);
      else
        std::filesystem::create_symlink(target, file);

      auto created = mode == "--sqlite" ? Tool({"--sqlite", file.string()}) : Tool({mode});
      EXPECT_EQ(created.exitCode, 1) << planted << ": " << created.out;
      EXPECT_THAT(created.err, HasSubstr(file.string() + " is no file of one name")) << planted;
      if (planted == "dangling link")
        EXPECT_FALSE(std::filesystem::exists(target)) << planted;
      else
        EXPECT_TRUE(ReadFile(target) == (planted == "hard link" ? "text" : ""))
            << planted << ": the file it leads to was written";
      for (const auto& entry : std::filesystem::directory_iterator(elsewhere))
        EXPECT_EQ(entry.path(), target) << planted << ": nothing is made beside it";
      EXPECT_EQ(ReadFile(dir / "odbc.ini"), mode == "--registered" ? registered : "") << planted;
    }
}

// Without --dsn the data source takes the schema's name, kxwdb. As odbc.ini does not exist here,
// isql can have found the entry in user-odbc.ini alone.
TEST_F(ToolTest, RegistersUserDataSourceOfTheViewerStore) {
  auto created =
      Tool({"--schema", "kxwdb", "--scope", "user", "--sqlite", (dir / "kxw.db").string()});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "user-odbc.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir / "odbc.ini"));
  auto query = Isql("kxwdb", "SELECT COUNT(*) FROM Security");
  EXPECT_EQ(query.exitCode, 0) << query.out << query.err;
}

// Exit code 2 answers arguments that are unknown, incomplete or do not go together, 1 a data
// source name that the tool rejects, and 3 a data source that is not registered.
TEST_F(ToolTest, RefusesBadArguments) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {{}, 2, "give either --sqlite or --postgres"},
      {{"--sqlite"}, 2, "--sqlite needs a value"},
      {{"--sqlite", "a.db", "--postgres", "x", "--host", "h"}, 2, "give either"},
      {{"--postgres", "x"}, 2, "--postgres needs --host"},
      {{"--schema", "other", "--sqlite", "a.db"}, 2, "unknown schema \"other\""},
      {{"--scope", "everyone", "--sqlite", "a.db"}, 2, "--scope is system or user"},
      {{"--frobnicate"}, 2, "unknown argument \"--frobnicate\""},
      {{"--sslmode", "sometimes", "--postgres", "x", "--host", "h"}, 2, "--sslmode is one of"},
      {{"--sslmode", "require", "--sqlite", "a.db"}, 2, "--sslmode is for --postgres"},
      {{"--dsn", "bad;name", "--sqlite", (dir / "b.db").string()}, 1, "the name is empty or holds"},
      {{"--registered", "--sqlite", "a.db"}, 2, "--registered and --where go without"},
      {{"--where", "--no-dsn"}, 2, "--registered and --where go without"},
      {{"--registered"}, 3, "no data source \"cvddb\" is registered"},
      {{"--where", "--dsn", "other"}, 3, "no data source \"other\" is registered"},
  };
  // The cases share one folder, so the two that expect code 3 also rely on the earlier ones having
  // registered nothing.
  for (const auto& c : cases) {
    auto result = Tool(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
}

TEST_F(ToolTest, CreatesPostgresDatabaseAndDataSource) {
  auto server = cvd::db::testing::TestPostgresServer();
  if (!server) GTEST_SKIP() << "PostgreSQL: no server for this run (CVD_TEST_PGHOST)";
  // The process id keeps test processes on one server apart: process 4242 works on cvdtool_4242.
  std::string database = "cvdtool_" + std::to_string(getpid());
  auto created = Tool({"--postgres", database, "--host", server->host, "--port", server->port,
                       "--user", server->user, "--dsn", "shared"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_THAT(created.out, HasSubstr("created PostgreSQL database " + database));
  {
    // The test process itself connects here and does not get the map from Env(), so it sets both
    // variables. The block's end closes the connection and then restores them, before the tool
    // runs again.
    ScopedEnv sys("ODBCSYSINI", dir.path().string());
    ScopedEnv user("ODBCINI", (dir / "user-odbc.ini").string());
    Environment env;
    Connection db(env, "shared", std::chrono::seconds(5));
    EXPECT_EQ(db.engine(), Engine::PostgreSQL);
    db.execute("INSERT INTO System_Table (System_Name) VALUES (?)", {"KEEP"});
    // Nothing here inserts into Beep_Detail, so its one row was put there when the tool made the
    // database.
    EXPECT_EQ(db.query("SELECT * FROM Beep_Detail").size(), 1u);
  }
  auto again = Tool({"--postgres", database, "--host", server->host, "--port", server->port,
                     "--user", server->user, "--dsn", "shared"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("left alone"));
  EXPECT_THAT(Isql("shared", "SELECT System_Name FROM System_Table").out, HasSubstr("KEEP"));
  Environment env;
  setup::DropPostgresDatabase(env, *server, database);
}

// A machine that run-main set up has cvddb as a user data source on SQLite, which hides any
// system data source of that name; registering the server in the user's odbc.ini moves it.
TEST_F(ToolTest, UserScopeMovesUserDataSourceFromSqliteToServer) {
  auto server = cvd::db::testing::TestPostgresServer();
  if (!server) GTEST_SKIP() << "PostgreSQL: no server for this run (CVD_TEST_PGHOST)";
  // The starting point is a user entry cvddb on SQLite; the PostgreSQL runs below give no --dsn
  // and so use the same name.
  ASSERT_EQ(Tool({"--scope", "user", "--sqlite", (dir / "cvddbv3.db").string()}).exitCode, 0);
  std::string database = "cvdscope_" + std::to_string(getpid());
  std::vector<std::string> postgres = {"--postgres", database,     "--host", server->host,
                                       "--port",     server->port, "--user", server->user};
  const std::string engine = "SELECT version()";  // a PostgreSQL function SQLite lacks

  // The system scope: the user's entry still wins, and the programs stay on SQLite.
  ASSERT_EQ(Tool(postgres).exitCode, 0);
  // On SQLite the statement fails, so what counts here is that no server version is printed, not
  // the exit code.
  EXPECT_THAT(Isql("cvddb", engine).out, Not(HasSubstr("PostgreSQL")));

  postgres.insert(postgres.end(), {"--scope", "user"});
  auto moved = Tool(postgres);
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  auto query = Isql("cvddb", engine);
  EXPECT_EQ(query.exitCode, 0) << query.out << query.err;
  EXPECT_THAT(query.out, HasSubstr("PostgreSQL"));
  // The server's entry has to replace the SQLite one; merged into it, the old JournalMode line
  // would remain.
  std::string user = ReadFile(dir / "user-odbc.ini");
  EXPECT_THAT(user, HasSubstr("Database=" + database));
  EXPECT_THAT(user, Not(HasSubstr("JournalMode"))) << "no SQLite keyword survives";
  EXPECT_TRUE(std::filesystem::exists(dir / "cvddbv3.db")) << "the SQLite file is left alone";

  // The case's own connection reads the fixture's list of drivers too, which has the logs off.
  // File times are coarser than the clock: a second's margin keeps a log of this case in.
  const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
  ScopedEnv sys("ODBCSYSINI", dir.path().string());
  Environment env;
  // The drop runs in this process and not in a child, so a driver log of it is looked for under
  // getpid().
  setup::DropPostgresDatabase(env, *server, database);
  EXPECT_THAT(cvd::db::testing::TakeDriverLogs(getpid(), since), ::testing::IsEmpty());
}

}  // namespace
