/*
 * Checks that a trap filter is stored as a criteria row in Trap_Detail plus a row in
 * Trap_Filter_Group that refers to it. SaveFilter returns the criteria row's ID, which
 * DeleteFilter takes to remove the group row alone. Alerts look up their criteria in the same
 * table, so the tests also check that equal values lead both stores to one row.
 */
#include "console/store/filter_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/store/alert_store.h"
#include "db/testing/db_test.h"

namespace {

using namespace cvd::categories;
using cvd::db::testing::DatabaseTest;
using ::testing::ElementsAre;
using ::testing::Field;

class FilterStoreTest : public DatabaseTest {
 protected:
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
  // Drops the stored IDs and keeps the reading order, so whole lists compare with the constants
  // below.
  std::vector<FilterCriteria> Filters() {
    std::vector<FilterCriteria> out;
    for (const auto& f : ReadFilters(db())) out.push_back(f.criteria);
    return out;
  }
};

const FilterCriteria kNoisy{.sourceAgent = "10.0.0.7", .genericTrap = 4};
const FilterCriteria kChatty{.sourceAgent = "O'Hara's switch",
                             .enterpriseOid = "1.3.6.1.4.1.311",
                             .genericTrap = 6,
                             .specificTrap = 9,
                             .eventDescription = "it's fine"};
// Every field keeps its default; such a filter must be saved and read back like the others.
const FilterCriteria kEverything{};

TEST_P(FilterStoreTest, AFilterIsACriteriaRowAndOneGroupRow) {
  const std::int32_t noisy = SaveFilter(db(), kNoisy);
  const std::int32_t chatty = SaveFilter(db(), kChatty);
  SaveFilter(db(), kEverything);
  EXPECT_EQ(SaveFilter(db(), kChatty), chatty);  // the same filter twice gives one group row
  // Four saves, one of them a repeat, give three criteria rows and three group rows.
  EXPECT_EQ(Count("Trap_Detail"), 3);
  EXPECT_EQ(Count("Trap_Filter_Group"), 3);
  EXPECT_THAT(Filters(), ElementsAre(kNoisy, kChatty, kEverything));
  auto row =
      db().queryOne("SELECT Community, Severity FROM Trap_Detail WHERE Trap_Table_ID = ?", {noisy});
  // Filter criteria have no community or severity, so the shared table gets an empty text and zero
  // in those columns.
  EXPECT_EQ(row->text(0), "");
  EXPECT_EQ(row->int32(1), 0);
  EXPECT_EQ(
      db().queryOne("SELECT COUNT(*) FROM Trap_Filter_Group WHERE Description = ' '")->int64(0), 3);

  // Removing a filter deletes its group row only; saving it again reuses the criteria row.
  DeleteFilter(db(), noisy);
  EXPECT_THAT(Filters(), ElementsAre(kChatty, kEverything));
  EXPECT_EQ(Count("Trap_Detail"), 3);
  EXPECT_EQ(SaveFilter(db(), kNoisy), noisy);
  // The filter now comes last: reading follows the group rows, and its group row is new although
  // its criteria row is the old one.
  EXPECT_THAT(Filters(), ElementsAre(kChatty, kEverything, kNoisy));
}

TEST_P(FilterStoreTest, AnAlertAndAFilterShareOneCriteriaRow) {
  using cvd::alerts::TrapCriteriaRow;
  // An alert first, then a filter with the same five values, and the other way round.
  const std::int32_t fromAlert = cvd::alerts::FindOrInsertCriteria(
      db(), TrapCriteriaRow{.sourceAgent = "10.0.0.7", .genericTrap = 4});
  EXPECT_EQ(SaveFilter(db(), kNoisy), fromAlert);
  const std::int32_t fromFilter = SaveFilter(db(), kChatty);
  EXPECT_EQ(cvd::alerts::FindOrInsertCriteria(
                db(), TrapCriteriaRow{.sourceAgent = kChatty.sourceAgent,
                                      .enterpriseOid = kChatty.enterpriseOid,
                                      .genericTrap = 6,
                                      .specificTrap = 9,
                                      .eventDescription = kChatty.eventDescription}),
            fromFilter);
  // Two pairs of calls, each with equal values, leave two rows whichever store came first.
  EXPECT_EQ(Count("Trap_Detail"), 2);
}

TEST_P(FilterStoreTest, AGroupRowWithoutCriteriaIsSkipped) {
  SaveFilter(db(), kNoisy);
  // No criteria row has ID 999 here. The filter saved next shows that reading goes on past the
  // orphan instead of stopping at it.
  db().execute("INSERT INTO Trap_Filter_Group (Description, Trap_ID) VALUES (' ', 999)");
  SaveFilter(db(), kChatty);
  EXPECT_THAT(ReadFilters(db()), ElementsAre(Field(&StoredFilter::criteria, kNoisy),
                                             Field(&StoredFilter::criteria, kChatty)));
  EXPECT_EQ(Count("Trap_Filter_Group"), 3);  // left in the table
}

CVD_DB_TEST_ON_ALL_ENGINES(FilterStoreTest);

}  // namespace
