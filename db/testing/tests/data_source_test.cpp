// The data sources of database tests: each case reaches its own database on its own engine,
// however many cases one test program runs before it (ctest runs one case per process; a
// person running the program directly runs them all in one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "db/testing/db_test.h"

namespace cvd::db::testing {
namespace {

// Engines one after the other in one process, as a test program run directly meets them.
TEST(TestDataSourceTest, EachSourceReachesItsOwnEngineAndDatabase) {
  const bool postgres = TestPostgresServer().has_value();
  std::vector<Engine> order = {Engine::SQLite, Engine::SQLite};
  if (postgres) {
    order.insert(order.end(), {Engine::PostgreSQL, Engine::SQLite, Engine::PostgreSQL,
                               Engine::PostgreSQL, Engine::SQLite});
  }
  int made = 0;
  for (Engine engine : order) {
    SCOPED_TRACE("source " + std::to_string(made) + " on " + std::string(EngineName(engine)));
    TestDataSource source(engine);
    auto db = source.connect();
    EXPECT_EQ(db->engine(), engine);
    // A connection string that names the data source, as the radio programs write it.
    EXPECT_EQ(
        Connection(source.odbc(), "DSN=" + source.name() + ";", std::chrono::seconds(5)).engine(),
        engine);
    // A fresh database: no row of an earlier source is in it.
    EXPECT_EQ(db->queryOne("SELECT COUNT(*) FROM Trap_Action_Group")->int64(0), 0);
    db->execute("INSERT INTO Trap_Action_Group (Description, Trap_ID) VALUES (?, ?)",
                {"source " + std::to_string(made), 2});
    ++made;
  }
  if (!postgres) GTEST_SKIP() << "PostgreSQL: no server for this run (set CVD_TEST_PGHOST)";
}

// Each source holds its schema whole (every table, with its seed rows) and nothing of the other
// one, however the schemas follow one another; on PostgreSQL the later sources of a schema are
// copies of what the first one made.
TEST(TestDataSourceTest, EachSourceHoldsItsSchemaWholeAndNoOther) {
  std::vector<Engine> engines = {Engine::SQLite};
  if (TestPostgresServer()) engines.push_back(Engine::PostgreSQL);
  const schema::Schema& events = schema::EventDatabase();
  const schema::Schema& logins = schema::ViewerLoginStore();
  for (Engine engine : engines) {
    for (const schema::Schema* schema : {&logins, &events, &logins, &events}) {
      SCOPED_TRACE(schema->name + " on " + std::string(EngineName(engine)));
      TestDataSource source(engine, *schema);
      auto db = source.connect();
      for (const auto& table : schema->tables) {
        EXPECT_EQ(db->queryOne("SELECT COUNT(*) FROM " + table.name)->int64(0), table.seedRows)
            << table.name;
      }
      const schema::Schema& other = schema == &events ? logins : events;
      EXPECT_THROW(db->queryOne("SELECT COUNT(*) FROM " + other.tables.front().name), DbError);
      // What this case writes is in no later copy: a row taking every default, as seed rows do.
      const schema::Table* written = &schema->tables.back();
      for (const auto& table : schema->tables) {
        if (table.seedRows > 0) {
          written = &table;
          break;
        }
      }
      db->execute("INSERT INTO " + written->name + " DEFAULT VALUES");
    }
  }
  if (engines.size() == 1)
    GTEST_SKIP() << "PostgreSQL: no server for this run (set CVD_TEST_PGHOST)";
}

// Debian's list of drivers turns the PostgreSQL driver's communication log on. A test process
// leaves none, from its first connection on (the one that makes the case's database).
TEST(TestDataSourceTest, PostgresSourcesLeaveNoDriverLog) {
  if (!TestPostgresServer())
    GTEST_SKIP() << "PostgreSQL: no server for this run (set CVD_TEST_PGHOST)";
  // File times are coarser than the clock: a second's margin keeps a log of this case in.
  const auto since = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
  for (int made = 0; made < 2; ++made) {
    TestDataSource source(Engine::PostgreSQL);
    EXPECT_EQ(source.connect()->queryOne("SELECT COUNT(*) FROM Trap_Action_Group")->int64(0), 0);
  }
  EXPECT_EQ(TakeDriverLogs(getpid(), since), std::vector<std::string>{});
}

}  // namespace
}  // namespace cvd::db::testing
