// The PostgreSQL data sources we register: the driver must not wrap each statement in a
// savepoint of its own (two more round trips per statement, a twentieth of the insert rate
// of a trap storm); a statement that fails inside a transaction fails the whole transaction,
// which the transaction's owner rolls back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"

namespace cvd::db::setup {
namespace {

using cvd::db::testing::DatabaseTest;

class RegisteredSourceTransactionTest : public DatabaseTest {
 protected:
  std::int64_t Count() { return db().queryOne("SELECT COUNT(*) FROM Tx_Check")->int64(0); }
  void Insert(const char* name) { db().execute("INSERT INTO Tx_Check (Name) VALUES (?)", {name}); }
};

TEST_P(RegisteredSourceTransactionTest, FailedStatementFailsTheWholeTransaction) {
  db().execute("CREATE TABLE Tx_Check (Name VARCHAR(20) UNIQUE)");
  {
    Transaction transaction(db());
    Insert("a");
    EXPECT_THROW(Insert("a"), DbError);
    if (engine() == Engine::PostgreSQL) {
      // No savepoint was taken before the failed insert, so the server refuses what follows.
      try {
        Insert("b");
        ADD_FAILURE() << "the driver rolled back only the failed statement";
      } catch (const DbError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("aborted"));
      }
    }
  }
  EXPECT_EQ(Count(), 0);
  // The connection serves the next transaction and statements outside one.
  {
    Transaction transaction(db());
    Insert("c");
    transaction.commit();
  }
  Insert("d");
  EXPECT_THROW(Insert("d"), DbError);
  Insert("e");
  EXPECT_EQ(Count(), 3);
}

CVD_DB_TEST_ON_ALL_ENGINES(RegisteredSourceTransactionTest);

}  // namespace
}  // namespace cvd::db::setup
