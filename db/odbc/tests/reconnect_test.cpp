// A connection that is made again when its server drops it, on a PostgreSQL server of the
// test's own that is restarted and stopped under it (the shared server of the test run is
// never touched): statements prepared before the restart run after it, a statement that met
// the restart runs once, a loss inside a transaction ends the transaction, a server that is
// down is tried again only when the next attempt is due, and a connection that was not asked
// to reconnect stays lost as before.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"
#include "db/testing/pg_cluster.h"

namespace {

using namespace std::chrono_literals;
using namespace cvd::db;

// Both waits 0: every use after a loss tries to connect again.
constexpr ReconnectWaits kAtOnce{0ms, 0ms};

class ReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster_ = cvd::db::testing::PostgresCluster::Create();
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL server binaries";
    source_ = std::make_unique<cvd::db::testing::TestDataSource>(cluster_->server());
    db_ = source_->connect();
  }
  void TearDown() override {
    db_.reset();
    source_.reset();
    cluster_.reset();
  }
  // What is stored, read on a connection of its own.
  std::int64_t stored(const std::string& source) {
    return source_->connect()
        ->queryOne("SELECT COUNT(*) FROM EventTrap WHERE Source = ?", {source})
        ->int64(0);
  }
  void insert(Connection& db, const std::string& source) {
    db.execute(
        "INSERT INTO EventTrap (EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Source) "
        "VALUES ('1.3.6.1.4.1.9', 6, 1, 100, ?)",
        {source});
  }
  static bool FailsAsLost(const std::function<void()>& use) {
    try {
      use();
    } catch (const DbError& error) {
      if (!error.isConnectionLost()) ADD_FAILURE() << error.what();
      return error.isConnectionLost();
    }
    return false;
  }

  std::unique_ptr<cvd::db::testing::PostgresCluster> cluster_;
  std::unique_ptr<cvd::db::testing::TestDataSource> source_;
  std::unique_ptr<Connection> db_;
};

// A restart between two runs of a prepared statement: the statement is prepared again on the
// new connection; a write that met the restart is stored once.
TEST_F(ReconnectTest, StatementsPreparedBeforeARestartRunAfterIt) {
  db_->reconnectWhenLost(kAtOnce);
  Statement count(*db_, "SELECT COUNT(*) FROM EventTrap WHERE Source = ?");
  insert(*db_, "a");
  count.execute({"a"});
  EXPECT_EQ(count.fetch()->int64(0), 1);

  cluster_->restart();
  count.execute({"a"});
  EXPECT_EQ(count.fetch()->int64(0), 1);
  EXPECT_FALSE(db_->lost());

  cluster_->restart();
  insert(*db_, "b");
  EXPECT_EQ(stored("b"), 1) << "run once more, not twice";
}

// The restart inside a transaction: the transaction is gone with the connection, so the rest
// of it fails instead of running on a new connection statement by statement; nothing of it is
// stored, and the connection is made again once it has ended.
TEST_F(ReconnectTest, ALossInsideATransactionEndsIt) {
  db_->reconnectWhenLost(kAtOnce);
  {
    Transaction transaction(*db_);
    insert(*db_, "t1");
    cluster_->restart();
    EXPECT_TRUE(FailsAsLost([&] { insert(*db_, "t2"); }));
    EXPECT_TRUE(FailsAsLost([&] { insert(*db_, "t3"); })) << "no reconnection inside";
    EXPECT_TRUE(db_->lost());
    EXPECT_TRUE(FailsAsLost([&] { transaction.commit(); }));
  }
  insert(*db_, "after");
  EXPECT_EQ(stored("after"), 1);
  for (const char* lost : {"t1", "t2", "t3"}) EXPECT_EQ(stored(lost), 0) << lost;
}

// A server that is down: the use that finds it tries once and fails as lost; until the next
// attempt is due every use fails at once, even when the server is back meanwhile.
TEST_F(ReconnectTest, AnAttemptWaitsItsTurnWhileTheServerIsDown) {
  db_->reconnectWhenLost({1h, 1h});
  cluster_->stop();
  EXPECT_TRUE(FailsAsLost([&] { db_->query("SELECT 1"); }));
  EXPECT_TRUE(db_->lost());
  cluster_->start();
  EXPECT_FALSE(db_->reconnect()) << "the next attempt is an hour away";
  EXPECT_TRUE(FailsAsLost([&] { db_->query("SELECT 1"); }));
}

// Without reconnectWhenLost a lost connection stays lost (the receiver makes its own).
TEST_F(ReconnectTest, AConnectionNotAskedToReconnectStaysLost) {
  db_->query("SELECT 1");
  cluster_->restart();
  EXPECT_TRUE(FailsAsLost([&] { db_->query("SELECT 1"); }));
  EXPECT_TRUE(FailsAsLost([&] { db_->query("SELECT 1"); }));
  EXPECT_FALSE(db_->lost()) << "never marked, never tried";
}

// The schedule of the attempts: at once, then each wait doubled up to the longest.
TEST(BackOffTest, WaitsDoubleUpToTheLongest) {
  BackOff backOff({500ms, 3s});
  const auto t0 = BackOff::Clock::now();
  EXPECT_TRUE(backOff.due(t0));
  auto at = t0;
  for (auto wait : {500ms, 1000ms, 2000ms, 3000ms, 3000ms}) {
    backOff.failed(at);
    EXPECT_FALSE(backOff.due(at + wait - 1ms)) << wait.count();
    EXPECT_TRUE(backOff.due(at + wait)) << wait.count();
    at += wait;
  }
  backOff.reset();
  EXPECT_TRUE(backOff.due(at));
  EXPECT_EQ(backOff.wait(), 500ms);
}

}  // namespace
