/*
 * Runs the category writers and readers against a real database and checks both the records read
 * back and the rows behind them. A category is a master row linked by ID to group details; its
 * trap group, named after the category, holds members that point at shared definition rows. The
 * tests cover repeated creates, sharing and removal of definitions, reading order, and use inside
 * a transaction of the caller. Exact row counts assume that each test starts with empty tables.
 */
#include "console/store/category_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/store/category_reader.h"
#include "db/testing/db_test.h"

namespace {

using namespace cvd::categories;
using cvd::db::testing::DatabaseTest;
using ::testing::ElementsAre;
using ::testing::Field;

class CategoryStoreTest : public DatabaseTest {
 protected:
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
  // Reduces a record to its plain definitions, in reading order, so they compare directly with the
  // constants below. A missing category and one without definitions both give an empty list; tests
  // that must tell them apart call ReadCategory or TrapCategoryNames.
  std::vector<TrapDefinition> DefinitionsOf(const std::string& name) {
    std::vector<TrapDefinition> out;
    auto record = ReadCategory(db(), name);
    if (record) {
      for (const auto& s : record->definitions) out.push_back(s.definition);
    }
    return out;
  }
};

const TrapDefinition kColdStart{.genericTrap = 0, .severity = 3};
// The apostrophes would end an SQL literal early if a writer or search joined these texts into its
// statement instead of binding them.
const TrapDefinition kRouterDown{.sourceAgent = "router'1",
                                 .enterpriseOid = "1.3.6.1.4.1.9",
                                 .genericTrap = 6,
                                 .specificTrap = 12,
                                 .severity = 5,
                                 .eventDescription = "it's down"};
// The text members are left at their defaults, which lets the first test check that they are
// stored as empty strings.
const TrapDefinition kAnything{.genericTrap = -1, .specificTrap = 0, .severity = 2};

TEST_P(CategoryStoreTest, ACategoryIsPutTogetherAndReadBack) {
  ASSERT_EQ(CreateTrapCategory(db(), "O'Brien's routers", "Routers of the west wing", 2,
                               {kRouterDown, kColdStart, kAnything}),
            CreateResult::Created);

  auto record = ReadCategory(db(), "O'Brien's routers");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->description, "Routers of the west wing");
  EXPECT_EQ(record->severity, 2);
  // The order is that of the create call, not sorted by number or severity.
  EXPECT_THAT(DefinitionsOf("O'Brien's routers"), ElementsAre(kRouterDown, kColdStart, kAnything));

  // The rows of each step, with the names built from the category's name.
  auto detail = db().queryOne(
      "SELECT Category_ID, Category_Type, Group_Name FROM "
      "Category_Group_Detail");
  EXPECT_EQ(detail->int32(1), 4);
  EXPECT_EQ(detail->text(2), "O'Brien's routers_Trap");
  auto link = db().queryOne("SELECT Category_Name, Category_ID FROM Category_Group");
  EXPECT_EQ(link->text(0), "O'Brien's routers");
  // The link names the category by its name and the group by its ID, so both ends must match for a
  // reader to get from one to the other.
  EXPECT_EQ(link->int32(1), detail->int32(0));
  auto group = db().queryOne("SELECT Trap_Group_Name, Trap_Group_Desc FROM Trap_Group_Master");
  EXPECT_EQ(group->text(0), "O'Brien's routers_Trap");
  EXPECT_EQ(group->text(1), "Routers of the west wing");
  auto relation = db().queryOne(
      "SELECT Category_Name, Related_Category_Name, "
      "Category_Relation_Type FROM Category_Relation_Master");
  // Creating a category also files it as a child of All Categories, without the caller asking for
  // it.
  EXPECT_EQ(relation->text(0), "All Categories");
  EXPECT_EQ(relation->text(1), "O'Brien's routers");
  EXPECT_EQ(relation->int32(2), 3);
  // The all-wildcard definition is stored with empty texts, not NULL.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM Trap_Group_Detail WHERE Source_Agent IS NULL OR "
                          "EnterpriseOid IS NULL OR EventDescription IS NULL")
                ->int64(0),
            0);

  // Names are one category whatever their case; a repeated create stops at the trap group.
  EXPECT_EQ(CreateTrapCategory(db(), "O'BRIEN'S ROUTERS", "again", 1, {kColdStart}),
            CreateResult::TrapGroupExists);
  EXPECT_EQ(Count("Category_Group_Master"), 1);
  EXPECT_EQ(Count("Category_Group_Detail"), 1);
  EXPECT_EQ(Count("Category_Group"), 1);
  // Still the three original members: the repeated create returned before linking its own
  // definition, and the description below is unchanged too.
  EXPECT_EQ(Count("Trap_Group"), 3);
  EXPECT_EQ(ReadCategory(db(), "o'brien's routers")->description, "Routers of the west wing");
}

TEST_P(CategoryStoreTest, DefinitionsAreSharedAndRepeatsLinkedOnce) {
  // The cold start is listed twice here, and the router trap is used again by Edge. Four listed
  // definitions therefore become two detail rows, and Core gets two members.
  CreateTrapCategory(db(), "Core", "", 2, {kColdStart, kRouterDown, kColdStart});
  CreateTrapCategory(db(), "Edge", "", 2, {kRouterDown});
  EXPECT_EQ(Count("Trap_Group_Detail"), 2);
  EXPECT_THAT(DefinitionsOf("Core"), ElementsAre(kColdStart, kRouterDown));

  // A different severity is another definition.
  TrapDefinition milder = kRouterDown;
  milder.severity = 1;
  // Severity is part of what identifies a definition. The milder one is inserted by this very call
  // and belongs to no category.
  EXPECT_NE(FindOrInsertDefinition(db(), milder), FindOrInsertDefinition(db(), kRouterDown));

  // Removing the shared definition from one category leaves the other's member and the row.
  const std::int32_t shared = FindOrInsertDefinition(db(), kRouterDown);
  RemoveDefinition(db(), "Core", shared);
  EXPECT_THAT(DefinitionsOf("Core"), ElementsAre(kColdStart));
  EXPECT_THAT(DefinitionsOf("Edge"), ElementsAre(kRouterDown));
  // Getting the same ID back shows that the row was found, not inserted anew, after Core let go of
  // it.
  EXPECT_EQ(FindOrInsertDefinition(db(), kRouterDown), shared);

  // Removing every member keeps the category and its groups, with no definitions.
  RemoveDefinition(db(), "Edge", shared);
  // An empty trap group still makes a trap category, so removing the last member does not hide
  // Edge from the list.
  EXPECT_THAT(TrapCategoryNames(db()), ElementsAre("Core", "Edge"));
  EXPECT_TRUE(DefinitionsOf("Edge").empty());
}

TEST_P(CategoryStoreTest, ReadersKeepWritingOrderAndSkipWhatIsMissing) {
  // Beta is written before Alpha, and its router trap before the cold start, so a reader that
  // sorted by name or trap number would fail the checks below.
  CreateTrapCategory(db(), "Beta", "b", 2, {kRouterDown, kColdStart});
  CreateTrapCategory(db(), "Alpha", "a", 2, {kAnything});
  // Only file groups: no trap category.
  InsertCategoryMaster(db(), "Files only", "", 0);
  LinkCategoryGroup(db(), "Files only",
                    FindOrInsertGroupDetail(db(), GroupKind::File, "Files only_File"));
  // Updates must not change the order in which rows are read back (PostgreSQL writes an
  // updated row anew at the end of the table).
  db().execute(
      "UPDATE Category_Group_Master SET Category_Desc = 'b2', Severity = 0 "
      "WHERE Category_Name = 'Beta'");
  // Setting a column to its own value changes no data but still rewrites the row, which is enough
  // to move it in PostgreSQL.
  db().execute("UPDATE Trap_Group SET Trap_ID = Trap_ID WHERE Trap_Group_Name = 'Beta_Trap'");
  db().execute("UPDATE Category_Group SET Category_ID = Category_ID");
  EXPECT_THAT(TrapCategoryNames(db()), ElementsAre("Beta", "Alpha"));
  EXPECT_THAT(DefinitionsOf("Beta"), ElementsAre(kRouterDown, kColdStart));
  // An unknown name gives no record at all, while a category without a trap group gives a record
  // with an empty list.
  EXPECT_FALSE(ReadCategory(db(), "Nobody"));
  EXPECT_TRUE(ReadCategory(db(), "Files only")->definitions.empty());

  // A member whose definition row is gone is skipped.
  db().execute("DELETE FROM Trap_Group_Detail WHERE Trap_Table_ID = ?",
               {FindOrInsertDefinition(db(), kRouterDown)});
  // Beta keeps its member row for the deleted definition; the reader passes over it and still
  // returns the one after it.
  EXPECT_THAT(DefinitionsOf("Beta"), ElementsAre(kColdStart));

  auto cache = ReadTrapCategories(db());
  // Three categories exist, but the one with only a file group is left out of the cache.
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache[0].name, "Beta");
  EXPECT_THAT(cache[0].traps, ElementsAre(kColdStart));
  EXPECT_EQ(cache[1].name, "Alpha");
  EXPECT_THAT(cache[1].traps, ElementsAre(kAnything));
}

TEST_P(CategoryStoreTest, StagedEditsLandTogetherOrNotAtAll) {
  // The category manager stages its edits and writes them in one transaction of its own.
  {
    // The calls below must work inside a transaction that is already open and must not commit by
    // themselves, or the rollback would leave rows behind.
    cvd::db::Transaction transaction(db());
    CreateTrapCategory(db(), "Staged", "", 2, {kColdStart});
    // The lookup runs on the same connection, so it sees the definition written just before
    // although nothing is committed yet.
    RemoveDefinition(db(), "Staged", FindOrInsertDefinition(db(), kColdStart));
    transaction.rollback();
  }
  for (const char* table :
       {"Category_Group_Master", "Category_Group_Detail", "Category_Group", "Trap_Group_Master",
        "Trap_Group", "Trap_Group_Detail", "Category_Relation_Master"}) {
    // Every table a create writes to is checked, since one row left over would mean that part of
    // the work escaped the rollback.
    EXPECT_EQ(Count(table), 0) << table;
  }
  {
    cvd::db::Transaction transaction(db());
    CreateTrapCategory(db(), "Kept", "", 2, {kColdStart});
    // The second create shares a definition that is itself still uncommitted; both categories
    // become permanent with the single commit.
    CreateTrapCategory(db(), "Kept too", "", 2, {kColdStart});
    transaction.commit();
  }
  EXPECT_THAT(TrapCategoryNames(db()), ElementsAre("Kept", "Kept too"));
}

CVD_DB_TEST_ON_ALL_ENGINES(CategoryStoreTest);

}  // namespace
