#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <thread>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"

namespace {

using namespace cvd::db;
using cvd::db::testing::DatabaseTest;
using ::testing::HasSubstr;

class ConnectionTest : public DatabaseTest {
 protected:
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
};

TEST_P(ConnectionTest, KnowsItsEngine) { EXPECT_EQ(db().engine(), engine()); }

TEST_P(ConnectionTest, ReportsWhatTheDataSourceAllows) {
  EXPECT_FALSE(db().readOnly());
  EXPECT_TRUE(db().supportsTransactions());
  // psqlODBC can open the same data source read-only; the SQLite driver has no such mode.
  if (engine() != Engine::PostgreSQL) return;
  Connection readOnly(source().odbc(), "DSN=" + source().name() + ";ReadOnly=1",
                      std::chrono::seconds(5));
  EXPECT_TRUE(readOnly.readOnly());
  EXPECT_TRUE(readOnly.supportsTransactions());
}

TEST_P(ConnectionTest, RefusedStatementIsAnErrorWithItsState) {
  try {
    db().execute("SELEC nonsense FROM EventTrap");
    FAIL() << "a statement with a syntax error ran";
  } catch (const DbError& e) {
    EXPECT_EQ(e.sqlState().size(), 5u) << e.what();
    EXPECT_FALSE(e.isDuplicateKey());
    EXPECT_THAT(e.what(), HasSubstr("SELEC nonsense"));
  }
  try {
    db().query("SELECT * FROM No_Such_Table");
    FAIL() << "a query on a missing table ran";
  } catch (const DbError& e) {
    EXPECT_FALSE(e.sqlState().empty()) << e.what();
  }
  // The connection is still usable afterwards.
  EXPECT_EQ(Count("EventTrap"), 0);
}

TEST_P(ConnectionTest, UnknownDataSourceIsNamed) {
  try {
    Connection other(source().odbc(), "no_such_dsn", std::chrono::seconds(2));
    FAIL() << "connected to an unknown data source";
  } catch (const DbError& e) {
    EXPECT_THAT(e.what(), HasSubstr("data source \"no_such_dsn\" is not defined"));
    EXPECT_EQ(e.sqlState(), "IM002");
  }
}

TEST_P(ConnectionTest, UpdateAndDeleteThatFindNothingChangeZeroRows) {
  EXPECT_EQ(db().execute("UPDATE EventTrap SET EventAck = 1 WHERE SequenceNumber = ?", {42}), 0);
  EXPECT_EQ(db().execute("DELETE FROM EventTrap WHERE EventTime < ?", {1000}), 0);
  db().execute("INSERT INTO EventTrap (EventTime) VALUES (?)", {10});
  db().execute("INSERT INTO EventTrap (EventTime) VALUES (?)", {20});
  EXPECT_EQ(db().execute("UPDATE EventTrap SET EventAck = 1 WHERE EventTime < ?", {1000}), 2);
}

TEST_P(ConnectionTest, SuccessWithInformationIsSuccess) {
  // PostgreSQL reports "does not exist, skipping" as a notice: success with information.
  Statement drop(db(), "DROP TABLE IF EXISTS Not_There");
  EXPECT_NO_THROW(drop.execute());
  if (engine() == Engine::PostgreSQL) {
    ASSERT_FALSE(drop.diagnostics().empty());
    EXPECT_THAT(drop.diagnostics()[0].message, HasSubstr("not_there"));
  }
}

TEST_P(ConnectionTest, BoundValuesComeBackAsStored) {
  const std::string quoted = "it's a \"quote\"; DROP TABLE EventTrap; --";
  const std::int64_t big = std::numeric_limits<std::int64_t>::max() - 7;
  db().execute(
      "CREATE TABLE Probe (T VARCHAR(255), M TEXT, I INTEGER, B BIGINT, D DOUBLE PRECISION)");
  db().execute("INSERT INTO Probe (T, M, I, B, D) VALUES (?, ?, ?, ?, ?)",
               {quoted, Memo{std::string(5000, 'm')}, std::int32_t{-2147483647 - 1}, big, 2.5});
  db().execute("INSERT INTO Probe (T, M, I, B, D) VALUES (?, ?, ?, ?, ?)",
               {nullptr, std::nullopt, std::optional<int>(), nullptr, nullptr});
  auto rows = db().query("SELECT T, M, I, B, D FROM Probe ORDER BY I DESC");
  ASSERT_EQ(rows.size(), 2u);
  const Row& full = rows[1].isNull(2) ? rows[0] : rows[1];
  const Row& empty = rows[1].isNull(2) ? rows[1] : rows[0];
  EXPECT_EQ(full.text(0), quoted);
  EXPECT_EQ(full.text(1).size(), 5000u);  // Memo values are not cut
  EXPECT_EQ(full.int32(2), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(full.int64(3), big);
  EXPECT_DOUBLE_EQ(full.real(4), 2.5);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(empty.isNull(i)) << i;
  EXPECT_EQ(empty.text(0), "");
  EXPECT_EQ(empty.int64(2), 0);
  EXPECT_EQ(Count("EventTrap"), 0);
}

TEST_P(ConnectionTest, ColumnsAreFoundByNameIgnoringCase) {
  db().execute("INSERT INTO System_Table (System_Name, IP_Address) VALUES (?, ?)",
               {"HOST1", "10.0.0.1"});
  auto row = db().queryOne("SELECT System_Name, IP_Address FROM System_Table");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text("ip_address"), "10.0.0.1");
  EXPECT_EQ(row->text("SYSTEM_NAME"), "HOST1");
  EXPECT_THROW(row->text("Missing"), DbError);
  EXPECT_THROW(row->text(std::size_t{9}), DbError);
  EXPECT_THROW(row->int64("System_Name"), DbError);  // not a number
}

TEST_P(ConnectionTest, RepeatedKeyIsRecognised) {
  db().execute("INSERT INTO System_Group (System_Name, Group_Name) VALUES (?, ?)", {"A", "G"});
  try {
    db().execute("INSERT INTO System_Group (System_Name, Group_Name) VALUES (?, ?)", {"A", "G"});
    FAIL() << "a repeated key was stored";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isDuplicateKey()) << e.what();
  }
  EXPECT_EQ(Count("System_Group"), 1);
}

TEST_P(ConnectionTest, InsertReturnsRisingKeys) {
  const char* sql = "INSERT INTO Trap_Action_Group (Description, Trap_ID) VALUES (?, ?)";
  std::int64_t first = db().insertReturningKey(sql, "Trap_Group_ID", {"one", 1});
  std::int64_t second = db().insertReturningKey(sql, "Trap_Group_ID", {"two", 2});
  EXPECT_GT(second, first);
  auto row =
      db().queryOne("SELECT Description FROM Trap_Action_Group WHERE Trap_Group_ID = ?", {second});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->text(0), "two");
}

TEST_P(ConnectionTest, TransactionsCommitOrRollBack) {
  const char* insert = "INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, ?, 0)";
  {
    Transaction tx(db());
    db().execute(insert, {"A", 1});
    // A refused row inside a transaction does not spoil the rows around it.
    EXPECT_THROW(db().execute(insert, {"A", 1}), DbError);
    db().execute(insert, {"A", 2});
    tx.commit();
  }
  {
    Transaction tx(db());
    db().execute(insert, {"B", 1});
  }  // ends without commit
  {
    Transaction tx(db(), Transaction::Kind::Read);
    EXPECT_EQ(Count("Module_Table"), 2);
    EXPECT_THROW(Transaction{db()}, DbError);  // no nesting
    tx.rollback();
  }
  EXPECT_FALSE(db().inTransaction());
  EXPECT_EQ(Count("Module_Table"), 2);
}

TEST_P(ConnectionTest, StatementRunsAgainWithNewValues) {
  Statement insert(db(), "INSERT INTO Trap_Group (Trap_Group_Name, Trap_ID) VALUES (?, ?)");
  for (int i = 1; i <= 3; ++i) insert.execute({"g", i});
  Statement select(db(), "SELECT Trap_ID FROM Trap_Group WHERE Trap_ID >= ? ORDER BY Row_Seq");
  select.execute({2});
  EXPECT_EQ(select.columnNames().size(), 1u);
  std::vector<int> ids;
  while (auto row = select.fetch()) ids.push_back(row->int32(0));
  EXPECT_EQ(ids, (std::vector<int>{2, 3}));
  select.execute({3});
  ASSERT_TRUE(select.fetch());
  EXPECT_FALSE(select.fetch());
}

TEST_P(ConnectionTest, ConnectionStringErrorsDoNotShowTheString) {
  std::string secret = "Driver={SQLite3};Database=/nonexistent/folder/x.db;NoCreat=1;PWD=hunter2;";
  try {
    Connection other(source().odbc(), secret, std::chrono::seconds(2));
    other.query("SELECT 1");
  } catch (const DbError& e) {
    EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("hunter2")));
  }
}

// Two writers that each read and then write: the second waits for the first instead of both
// failing with a lock conflict.
TEST_P(ConnectionTest, ConcurrentReadThenWriteTransactionsBothSucceed) {
  auto other = source().connect();
  const char* insert = "INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, ?, 0)";
  std::atomic<bool> started{false};
  std::string failure, firstFailure;
  auto first = std::make_unique<Transaction>(db());
  db().queryOne("SELECT COUNT(*) FROM Module_Table");
  std::thread second([&] {
    try {
      started = true;
      Transaction tx(*other);
      std::int64_t seen = other->queryOne("SELECT COUNT(*) FROM Module_Table")->int64(0);
      other->execute(insert, {"B", static_cast<std::int32_t>(seen)});
      tx.commit();
    } catch (const DbError& e) {
      failure = e.what();
    }
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the second one queue
  try {
    db().execute(insert, {"A", 0});
    first->commit();
  } catch (const DbError& e) {
    firstFailure = e.what();
  }
  first.reset();
  second.join();
  EXPECT_EQ(firstFailure, "");
  EXPECT_EQ(failure, "");
  EXPECT_EQ(Count("Module_Table"), 2);
}

// The time-out set on the statement, or the one its connection gives every statement made on
// it (Connection::execute included).
TEST_P(ConnectionTest, StatementBehindAHeldLockEndsAtItsQueryTimeOut) {
  db().execute("INSERT INTO EventTrap (EventTime, EventAck) VALUES (?, ?)", {10, 0});
  // The waiting connection. On SQLite a statement waits for a lock as long as the data
  // source's busy time-out (5 s): this one takes a second's, not to wait that out each time.
  Connection waiter(source().odbc(),
                    engine() == Engine::SQLite ? "DSN=" + source().name() + ";Timeout=1000"
                                                 : "DSN=" + source().name(),
                    std::chrono::seconds(5));
  for (bool fromConnection : {false, true}) {
    SCOPED_TRACE(fromConnection ? "the connection's time-out" : "the statement's time-out");
    // Another connection changes the row and keeps its transaction open.
    auto holder = source().connect();
    std::optional<Transaction> held(std::in_place, *holder);
    holder->execute("UPDATE EventTrap SET EventAck = 2");
    auto waited = std::async(std::launch::async, [&waiter, fromConnection]() -> std::string {
      const char* sql = "UPDATE EventTrap SET EventAck = 1 WHERE EventAck = 0";
      try {
        if (fromConnection) {
          waiter.setQueryTimeout(std::chrono::seconds(1));
          waiter.execute(sql);
        } else {
          Statement update(waiter, sql);
          update.setQueryTimeout(std::chrono::seconds(1));
          update.execute();
        }
      } catch (const DbError& e) {
        return e.what();
      }
      return "";
    });
    // Without the time-out the update would wait on PostgreSQL as long as the lock is held.
    // The SQLite driver ignores the time-out: there the update fails at the data source's busy
    // time-out, and is not tried again once the statement's own time-out has passed.
    bool ended = waited.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    held.reset();
    ASSERT_TRUE(ended) << "the update still waits for the lock";
    EXPECT_NE(waited.get(), "") << "the update went through a held lock";
  }
}

CVD_DB_TEST_ON_ALL_ENGINES(ConnectionTest);

}  // namespace
