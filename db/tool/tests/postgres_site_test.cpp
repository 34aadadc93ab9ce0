// cvddb-create against a PostgreSQL server set up as a site would: password roles without
// CREATEDB, ~/.pgpass, a pg_hba.conf that lets a role reach only its own database, databases
// that an administrator made beforehand (some in the wrong encoding), and SSL over TCP. Each
// test runs a private cluster of its own, so that it may have roles and a pg_hba.conf.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"
#include "db/testing/pg_cluster.h"
#include "db/tool/tests/tool_test.h"

namespace {

using namespace cvd::db;
using cvd::db::testing::PostgresCluster;
using cvd::db::testing::TakeDriverLogs;
using cvd::testing::ScopedEnv;
using ::testing::HasSubstr;
using ::testing::Not;

// The roles of the site: neither may create databases. cvd may reach only the database cvddb
// (pg_hba.conf), cvdplain every database; each gives its password from ~/.pgpass.
constexpr const char* kSiteHba =
    "local all postgres trust\n"
    "local cvddb cvd scram-sha-256\n"
    "local all cvdplain scram-sha-256\n";

class SiteTest : public cvd::db::testing::ToolTest {
 protected:
  // Starts the cluster with its roles and writes ~/.pgpass; false (and the reason in `why`)
  // when this machine cannot run a cluster.
  bool StartCluster(const PostgresCluster::Options& options) {
    cluster = PostgresCluster::Create(options, &why);
    if (!cluster) return false;
    cluster->admin("CREATE ROLE cvd LOGIN NOCREATEDB PASSWORD 'Sesame-1'");
    cluster->admin("CREATE ROLE cvdplain LOGIN NOCREATEDB PASSWORD 'Plain-2'");
    std::filesystem::create_directories(dir / "home");
    const std::string socket = cluster->socketFolder().string() + ":" + cluster->port();
    const std::string tcp = "127.0.0.1:" + cluster->port();
    // The database field of cvd's line names cvddb alone, as a site that grants just that.
    std::ofstream(dir / "home" / ".pgpass") << socket << ":cvddb:cvd:Sesame-1\n"
                                            << socket << ":*:cvdplain:Plain-2\n"
                                            << tcp << ":*:cvdplain:Plain-2\n";
    std::filesystem::permissions(dir / "home" / ".pgpass", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
    moreEnv["HOME"] = (dir / "home").string();
    return true;
  }

  std::vector<std::string> Args(const std::string& database, const std::string& user) const {
    return {"--postgres", database,        "--host", cluster->socketFolder().string(),
            "--port",     cluster->port(), "--user", user};
  }

  // cvddb-create as the site's administrator runs it, leaving no driver log in /tmp (the
  // fixture's list of drivers has the logs off).
  cvd::testing::ProgramResult Tool(const std::vector<std::string>& args) {
    // File times are coarser than the clock: a second's margin keeps a log of this run in.
    const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    auto run = TracedTool(args);
    EXPECT_THAT(TakeDriverLogs(run.pid, since), ::testing::IsEmpty()) << "cvddb-create";
    return run.result;
  }

  bool DatabaseExists(const std::string& database) const {
    return cluster->admin("SELECT 1 FROM pg_database WHERE datname = '" + database + "'") != "";
  }

  std::unique_ptr<PostgresCluster> cluster;
  std::string why;
};

TEST_F(SiteTest, UsesDatabaseMadeBeforehandReachingNoOtherDatabase) {
  if (!StartCluster({kSiteHba})) GTEST_SKIP() << why;
  cluster->admin("CREATE DATABASE cvddb OWNER cvd ENCODING 'UTF8' TEMPLATE template0");

  auto created = Tool(Args("cvddb", "cvd"));
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_THAT(created.out, Not(HasSubstr("created PostgreSQL database cvddb\n")));
  EXPECT_THAT(created.out, HasSubstr("registered system data source \"cvddb\""));

  // Text of a trap, bound through the registered data source, arrives as the same characters.
  {
    ScopedEnv sys("ODBCSYSINI", dir.path().string());
    ScopedEnv user("ODBCINI", (dir / "user-odbc.ini").string());
    ScopedEnv home("HOME", (dir / "home").string());
    Environment env;
    Connection db(env, "cvddb", std::chrono::seconds(5));
    db.execute("INSERT INTO EventTrap (EventTime, EventDescription) VALUES (?, ?)",
               {1, "caf\xC3\xA9 \xE2\x82\xAC"});
  }
  EXPECT_EQ(
      cluster->admin("SELECT EventDescription = U&'caf\\00E9 \\20AC' FROM EventTrap", "cvddb"),
      "t\n");

  auto again = Tool(Args("cvddb", "cvd"));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("left alone"));
}

TEST_F(SiteTest, RoleThatMayNotCreateDatabasesIsToldWhatToDo) {
  if (!StartCluster({kSiteHba})) GTEST_SKIP() << why;
  struct Case {
    std::string user;
    std::string message;
  } cases[] = {
      // Reaches the maintenance database, where the server refuses CREATE DATABASE.
      {"cvdplain", "role \"cvdplain\" may not create databases"},
      // Reaches no database but cvddb, which is not there.
      {"cvd", "database \"cvddb\" does not exist"},
  };
  for (const auto& c : cases) {
    auto result = Tool(Args("cvddb", c.user));
    EXPECT_EQ(result.exitCode, 1) << c.user;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_THAT(result.err, HasSubstr("CREATE DATABASE cvddb OWNER " + c.user +
                                      " ENCODING 'UTF8' TEMPLATE template0"));
    EXPECT_FALSE(DatabaseExists("cvddb"));
    EXPECT_THAT(ReadFile(dir / "odbc.ini"), Not(HasSubstr("[cvddb]")));
  }
}

TEST_F(SiteTest, RefusesDatabaseNotInUtf8) {
  if (!StartCluster({kSiteHba})) GTEST_SKIP() << why;
  for (std::string encoding : {"LATIN1", "SQL_ASCII"}) {
    std::string database = "site_" + encoding;
    for (auto& c : database) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    cluster->admin("CREATE DATABASE " + database + " OWNER cvdplain ENCODING '" + encoding +
                   "' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    auto result = Tool(Args(database, "cvdplain"));
    EXPECT_EQ(result.exitCode, 1) << encoding;
    EXPECT_THAT(result.err, HasSubstr("has encoding " + encoding));
    EXPECT_THAT(result.err, HasSubstr("needs UTF8"));
    EXPECT_EQ(
        cluster->admin("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'", database),
        "0\n")
        << encoding;
    EXPECT_THAT(ReadFile(dir / "odbc.ini"), Not(HasSubstr("[cvddb]")));
  }
}

TEST_F(SiteTest, ProgramsOnTheDataSourceLeaveNoDriverLog) {
  if (!StartCluster({kSiteHba})) GTEST_SKIP() << why;
  // The driver as Debian registers it: its communication log on for every connection.
  std::ofstream(dir / "odbcinst.ini", std::ios::trunc)
      << "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\n"
         "Driver=psqlodbcw.so\nSetup=libodbcpsqlS.so\nDebug=0\nCommLog=1\nUsageCount=1\n";

  // File times are coarser than the clock: a second's margin keeps a log of this run in.
  const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
  auto created = TracedTool(Args("cvddb", "postgres"));
  ASSERT_EQ(created.result.exitCode, 0) << created.result.err;
  EXPECT_THAT(TakeDriverLogs(created.pid, since), ::testing::IsEmpty()) << "cvddb-create";

  auto query = TracedIsql("cvddb", "SELECT COUNT(*) FROM EventTrap");
  ASSERT_EQ(query.result.exitCode, 0) << query.result.out << query.result.err;
  EXPECT_THAT(query.result.out, HasSubstr("0"));
  EXPECT_THAT(TakeDriverLogs(query.pid, since), ::testing::IsEmpty()) << "isql";
}

TEST_F(SiteTest, DataSourceCarriesSslMode) {
  // Over TCP only SSL connections are let in.
  if (!StartCluster({"local all postgres trust\n"
                     "hostssl all cvdplain 127.0.0.1/32 scram-sha-256\n",
                     true})) {
    GTEST_SKIP() << why;
  }
  cluster->admin("CREATE DATABASE cvddb OWNER cvdplain ENCODING 'UTF8' TEMPLATE template0");
  std::vector<std::string> tcp = {"--postgres", "cvddb",         "--host", "127.0.0.1",
                                  "--port",     cluster->port(), "--user", "cvdplain"};

  auto plain = tcp;
  plain.insert(plain.end(), {"--sslmode", "disable"});
  auto refused = Tool(plain);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("no encryption"));

  auto encrypted = tcp;
  encrypted.insert(encrypted.end(), {"--sslmode", "require"});
  auto created = Tool(encrypted);
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_THAT(ReadFile(dir / "odbc.ini"), HasSubstr("SSLmode=require"));
  auto query = Isql("cvddb",
                    "SELECT CASE WHEN ssl THEN 'encrypted' ELSE 'plain' END FROM pg_stat_ssl "
                    "WHERE pid = pg_backend_pid()");
  ASSERT_EQ(query.exitCode, 0) << query.out << query.err;
  EXPECT_THAT(query.out, HasSubstr("encrypted"));
}

}  // namespace
