// The prepared EventTrap inserts on every engine: rows written several per statement hold
// every column exactly as rows written one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/core/trap_insert.h"
#include "receiver/tests/receiver_fixture.h"

namespace cvd::receiver::testing {
namespace {

class TrapInsertTest : public ReceiverDatabaseTest {
 protected:
  // Every column of the rows, oldest first.
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    for (const db::Row& row : db().query(
             "SELECT EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, Source, "
             "TrapTimeTicks, VarCount, EventDescription, Event_ExtDescr, EventNotes, EventAck "
             "FROM EventTrap ORDER BY SequenceNumber")) {
      std::vector<std::string> columns;
      for (std::size_t c = 0; c < 12; ++c) columns.push_back(row.text(c));
      rows.push_back(std::move(columns));
    }
    return rows;
  }
};

TrapRecord Record(int i) {
  TrapRecord record;
  record.source = "10.0.0." + std::to_string(i % 250);
  record.timeStamp = 1700000000u + static_cast<std::uint32_t>(i);
  // Quotes, backslashes, braces and stray bytes: nothing of them may change what is stored.
  record.community = i % 3 == 0 ? "" : "c" + std::to_string(i) + " \"\xC3\xA9t\xC3\xA9\\";
  record.enterpriseOid = "1.3.6.1.4.1." + std::to_string(i) + (i % 5 == 0 ? "{\xFF}," : "");
  record.genericTrap = i % 7;
  record.specificTrap = -i;
  record.varbinds.resize(static_cast<std::size_t>(i % 4));
  // Past the 255 characters of the column on some rows, so the cut is compared too.
  record.varbindsText = std::string(static_cast<std::size_t>(i * 7 % 300), 'a' + i % 26) + "'";
  return record;
}

TEST_P(TrapInsertTest, RowsWrittenSeveralPerStatementEqualRowsWrittenOneByOne) {
  // 301 rows: statements of 256, of 32, of 8 and of single rows all take part.
  std::vector<TrapRecord> records;
  for (int i = 0; i < 301; ++i) records.push_back(Record(i));
  std::vector<const TrapRecord*> pointers;
  for (const TrapRecord& record : records) pointers.push_back(&record);
  constexpr std::int64_t kNow = 1700000300;

  TrapInsert inserts(db());
  for (const TrapRecord& record : records) inserts.insert(record, kNow);
  const auto single = Rows();
  ASSERT_EQ(single.size(), records.size());
  EXPECT_EQ(single[1][8].size(), 8u);  // 7 letters and the quote
  EXPECT_EQ(single[40][8].size(), 255u);
  EXPECT_EQ(single[0][6], "1700000000");

  db().execute("DELETE FROM EventTrap");
  {
    db::Transaction transaction(db());
    inserts.insertAll(pointers, kNow);
    transaction.commit();
  }
  EXPECT_EQ(Rows(), single);
}

TEST_P(TrapInsertTest, AFailedRunInsideATransactionLeavesNoRow) {
  db().execute("CREATE UNIQUE INDEX EventTrap_OneCommunity ON EventTrap (Community)");
  std::vector<TrapRecord> records = {Record(1), Record(2), Record(4), Record(2)};
  std::vector<const TrapRecord*> pointers;
  for (const TrapRecord& record : records) pointers.push_back(&record);
  TrapInsert inserts(db());
  {
    db::Transaction transaction(db());
    EXPECT_THROW(inserts.insertAll(pointers, 1), db::DbError);
  }
  EXPECT_EQ(Count("EventTrap"), 0);
  // The statements stay usable after the failure.
  inserts.insertAll(std::span(pointers).first(3), 1);
  EXPECT_EQ(Count("EventTrap"), 3);
}

CVD_DB_TEST_ON_ALL_ENGINES(TrapInsertTest);

}  // namespace
}  // namespace cvd::receiver::testing
