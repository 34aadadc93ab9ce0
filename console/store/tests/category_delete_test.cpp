/*
 * Checks what deleting a category removes and what it leaves. The fixture writes a category with
 * trap, file, registry and event groups beside a second one that shares its trap definition; each
 * test then deletes through DeleteTrapCategory or DeleteCategory and looks at the tables directly.
 * The first call clears the trap group and the category's own rows, the second the other groups
 * and the parent relations as well. Row counts in the tests depend on exactly what SetUp inserts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/store/category_reader.h"
#include "console/store/category_store.h"
#include "db/testing/db_test.h"

namespace {

using namespace cvd::categories;
using cvd::db::testing::DatabaseTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One category with groups of all four kinds, as an import writes it, a second category that
// shares its trap definition, and relation rows in which the category is child and parent.
class CategoryDeleteTest : public DatabaseTest {
 protected:
  const TrapDefinition kDefinition{.sourceAgent = "host1", .genericTrap = 3, .severity = 4};

  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the inserts
    // below would still run.
    if (IsSkipped()) return;
    // Mixed is created before Other, and both before the loop adds groups; the order by
    // Category_ID in the first test relies on this.
    CreateTrapCategory(db(), "Mixed", "all kinds", 3, {kDefinition});
    CreateTrapCategory(db(), "Other", "", 3, {kDefinition});
    // Table and column names differ by kind but the row shapes match, so one loop writes a link, a
    // detail row, a group master row and a member for each kind.
    for (auto [kind, members, master, nameColumn, itemColumn, detail] :
         {std::tuple{GroupKind::File, "File_Group", "File_Group_Master", "File_Group_Name",
                     "File_ID", "File_Group_Detail"},
          std::tuple{GroupKind::Registry, "Registry_Group", "Registry_Group_Master",
                     "Registry_Group_Name", "Registry_ID", "Registry_Group_Detail"},
          std::tuple{GroupKind::Event, "Event_Group", "Event_Group_Master", "Event_Group_Name",
                     "Event_ID", "Event_Group_Detail"}}) {
      const std::string group = GroupName("Mixed", kind);
      LinkCategoryGroup(db(), "Mixed", FindOrInsertGroupDetail(db(), kind, group));
      db().execute(std::string("INSERT INTO ") + detail + " (Severity) VALUES (1)");
      db().execute(
          std::string("INSERT INTO ") + master + " (" + nameColumn + ", Severity) VALUES (?, 1)",
          {group});
      // Members refer to their group by name, not by ID, so a deletion has to build the same name,
      // such as Mixed_File, to find them.
      db().execute(std::string("INSERT INTO ") + members + " (" + nameColumn + ", " + itemColumn +
                       ") VALUES (?, 1)",
                   {group});
    }
    // Together with the rows written by the two creates there are now three relations: All
    // Categories to Mixed, All Categories to Other, and Mixed to Other.
    db().execute(
        "INSERT INTO Category_Relation_Master (Category_Name, Related_Category_Name, "
        "Category_Relation_Type) VALUES ('Mixed', 'Other', 3)");
  }

  // The table name is joined into the text because SQL cannot bind an identifier as a parameter.
  // COUNT(*) returns a row even for an empty table, so the result can be dereferenced.
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    for (const auto& row : db().query(sql)) values.push_back(row.text(0));
    return values;
  }
};

TEST_P(CategoryDeleteTest, TheManagerDeletesOnlyTheTrapSide) {
  DeleteTrapCategory(db(), "mixed");  // names compare ignoring case
  EXPECT_THAT(TrapCategoryNames(db()), ElementsAre("Other"));
  EXPECT_FALSE(ReadCategory(db(), "Mixed"));
  // Five group details existed and only Mixed_Trap is gone. Other_Trap comes first because SetUp
  // created it before the three groups of the loop.
  EXPECT_THAT(Column("SELECT Group_Name FROM Category_Group_Detail ORDER BY Category_ID"),
              ElementsAre("Other_Trap", "Mixed_File", "Mixed_Registry", "Mixed_Event"));
  EXPECT_EQ(Count("Category_Group"), 1);  // the file, registry and event links go with the name
  EXPECT_THAT(Column("SELECT Trap_Group_Name FROM Trap_Group_Master"), ElementsAre("Other_Trap"));
  EXPECT_THAT(Column("SELECT Trap_Group_Name FROM Trap_Group"), ElementsAre("Other_Trap"));
  for (const char* table : {"File_Group", "File_Group_Master", "Registry_Group",
                            "Registry_Group_Master", "Event_Group", "Event_Group_Master"}) {
    // The one row in each table is Mixed's own, now without a category link leading to it.
    EXPECT_EQ(Count(table), 1) << table;
  }
  // The relation in which it is the parent stays; the definition stays for the other category.
  EXPECT_THAT(Column("SELECT Related_Category_Name FROM Category_Relation_Master "
                     "ORDER BY Row_Seq"),
              ElementsAre("Other", "Other"));
  // Both categories use the same definition, so there was one row from the start, and deleting
  // Mixed must not take it from Other.
  EXPECT_EQ(Count("Trap_Group_Detail"), 1);
  EXPECT_THAT(ReadCategory(db(), "Other")->definitions, ::testing::SizeIs(1));
}

TEST_P(CategoryDeleteTest, DeletingByNameRemovesEveryGroupButKeepsItems) {
  DeleteCategory(db(), "Mixed");
  EXPECT_THAT(TrapCategoryNames(db()), ElementsAre("Other"));
  EXPECT_THAT(Column("SELECT Group_Name FROM Category_Group_Detail"), ElementsAre("Other_Trap"));
  EXPECT_THAT(Column("SELECT Category_Name FROM Category_Group"), ElementsAre("Other"));
  for (const char* table : {"File_Group", "File_Group_Master", "Registry_Group",
                            "Registry_Group_Master", "Event_Group", "Event_Group_Master"}) {
    // Other has only a trap group, so these tables must end up empty.
    EXPECT_EQ(Count(table), 0) << table;
  }
  EXPECT_THAT(Column("SELECT Trap_Group_Name FROM Trap_Group"), ElementsAre("Other_Trap"));
  // Relations in which it is parent or child are gone.
  EXPECT_THAT(Column("SELECT Category_Name FROM Category_Relation_Master"),
              ElementsAre("All Categories"));
  // Detail rows stay.
  for (const char* table :
       {"File_Group_Detail", "Registry_Group_Detail", "Event_Group_Detail", "Trap_Group_Detail"}) {
    EXPECT_EQ(Count(table), 1) << table;
  }
  // A re-import may write the category again from scratch.
  EXPECT_EQ(CreateTrapCategory(db(), "Mixed", "again", 2, {kDefinition}), CreateResult::Created);
  // The import above finds the surviving definition row and links it again instead of adding a
  // second.
  EXPECT_EQ(Count("Trap_Group_Detail"), 1);
}

TEST_P(CategoryDeleteTest, DeletingACategoryWithoutMembers) {
  // The definition already exists, so this call only looks up its ID. Removing it leaves Mixed
  // with a trap group that has no members.
  RemoveDefinition(db(), "Mixed", FindOrInsertDefinition(db(), kDefinition));
  DeleteTrapCategory(db(), "Mixed");
  // The group's master row must go even though no member row is left to lead to it.
  EXPECT_THAT(Column("SELECT Trap_Group_Name FROM Trap_Group_Master"), ElementsAre("Other_Trap"));
  EXPECT_THAT(TrapCategoryNames(db()), ElementsAre("Other"));
  // Nothing of that name left to delete is no error.
  EXPECT_NO_THROW(DeleteTrapCategory(db(), "Mixed"));
  EXPECT_NO_THROW(DeleteCategory(db(), "Nobody"));
  EXPECT_THAT(Column("SELECT Category_Name FROM Category_Group_Master WHERE Category_Name = "
                     "'Nobody'"),
              IsEmpty());
}

// TEST_P bodies do not run until the suite is instantiated with parameters.
CVD_DB_TEST_ON_ALL_ENGINES(CategoryDeleteTest);

}  // namespace
