/*
 * These tests seed a database with categories, call DeleteCategory on it and count what is left.
 * addCategory writes a category with its groups and relations, and rowsOf adds up the rows that
 * still name them, so a complete deletion brings that sum to zero. A second category, seeded the
 * same way, shows that a deletion stays within its own name. Another test drops a table first and
 * checks that the steps after it still take effect.
 */
#include <gtest/gtest.h>

#include "console/shell/delete_category.h"
#include "db/testing/db_test.h"

namespace cvd::console {
namespace {

class DeleteCategoryTest : public db::testing::DatabaseTest {
 protected:
  // One category with a group of each kind, its detail rows and its relations.
  void addCategory(const std::string& name) {
    db().execute(
        "INSERT INTO Category_Group_Master (Category_Name, Category_Desc, Severity) VALUES (?, ?, "
        "3)",
        {name, name + " traps"});
    db().execute(
        "INSERT INTO Category_Relation_Master (Category_Name, Related_Category_Name, "
        "Category_Relation_Type) "
        "VALUES ('All Categories', ?, 3)",
        {name});
    // Types run 1 to 4 in the order of the kinds, so for "Routers" the _File group gets type 1 and
    // the _Trap group type 4. The generated key then links each group to the category.
    int type = 1;
    for (const char* kind : {"_File", "_Registry", "_Event", "_Trap"}) {
      auto id = db().insertReturningKey(
          "INSERT INTO Category_Group_Detail (Category_Type, Group_Name) VALUES (?, ?)",
          "Category_ID", {type++, name + kind});
      db().execute("INSERT INTO Category_Group (Category_Name, Category_ID) VALUES (?, ?)",
                   {name, id});
    }
    // The generated key ties this criteria row to the trap group. The file, registry and event
    // groups below point at ID 1 without a detail row being made for it.
    auto trap = db().insertReturningKey(
        "INSERT INTO Trap_Group_Detail (Source_Agent, EnterpriseOid, GenericTrap, SpecificTrap, "
        "Severity, "
        "EventDescription) VALUES ('', '1.3.6.1.4.1.9', 6, 1, 5, '')",
        "Trap_Table_ID");
    db().execute(
        "INSERT INTO Trap_Group_Master (Trap_Group_Name, Trap_Group_Desc, Severity) VALUES (?, '', "
        "5)",
        {name + "_Trap"});
    db().execute("INSERT INTO Trap_Group (Trap_Group_Name, Trap_ID) VALUES (?, ?)",
                 {name + "_Trap", trap});
    for (const char* kind : {"File", "Registry", "Event"}) {
      std::string table = kind;
      std::string group = name + "_" + kind;
      db().execute("INSERT INTO " + table + "_Group_Master (" + table +
                       "_Group_Name, Severity) VALUES (?, 2)",
                   {group});
      db().execute("INSERT INTO " + table + "_Group (" + table + "_Group_Name, " + table +
                       "_ID) VALUES (?, 1)",
                   {group});
    }
  }

  std::int64_t count(const std::string& table, const std::string& where = "1 = 1",
                     const std::vector<db::Param>& params = {}) {
    // COUNT(*) gives one row even for an empty table, so the result is dereferenced without a
    // check.
    return db().queryOne("SELECT COUNT(*) FROM " + table + " WHERE " + where, params)->int64(0);
  }

  // Rows of every table that name the category, its groups or its relations.
  std::int64_t rowsOf(const std::string& name) {
    std::int64_t rows = count("Category_Group", "Category_Name = ?", {name}) +
                        count("Category_Group_Master", "Category_Name = ?", {name}) +
                        count("Category_Relation_Master",
                              "Category_Name = ? OR Related_Category_Name = ?", {name, name});
    for (const char* kind : {"_File", "_Registry", "_Event", "_Trap"})
      rows += count("Category_Group_Detail", "Group_Name = ?", {name + kind});
    for (const char* kind : {"File", "Registry", "Event", "Trap"}) {
      std::string table = kind;
      rows += count(table + "_Group", table + "_Group_Name = ?", {name + "_" + kind}) +
              count(table + "_Group_Master", table + "_Group_Name = ?", {name + "_" + kind});
    }
    return rows;
  }
};

TEST_P(DeleteCategoryTest, RemovesTheCategoryFromEveryTableAndKeepsTheRest) {
  addCategory("Routers");
  addCategory("O'Brien's hosts");
  db().execute(
      "INSERT INTO Category_Relation_Master (Category_Name, Related_Category_Name, "
      "Category_Relation_Type) "
      "VALUES ('Routers', 'Edge', 3)");
  // One category seeds 18 rows: 4 links, 1 master, 1 relation, 4 group details and 8 rows in the
  // group tables of the four kinds. The extra relation to 'Edge' makes 19.
  ASSERT_EQ(rowsOf("Routers"), 19);
  std::int64_t others = rowsOf("O'Brien's hosts");

  // Category names compare ignoring case; a quote in a name is only text.
  EXPECT_TRUE(DeleteCategory(db(), "ROUTERS"));
  EXPECT_EQ(rowsOf("Routers"), 0);
  EXPECT_EQ(rowsOf("O'Brien's hosts"), others);
  EXPECT_EQ(count("Trap_Group_Detail"), 2) << "criteria rows stay";

  EXPECT_TRUE(DeleteCategory(db(), "O'Brien's hosts"));
  EXPECT_EQ(rowsOf("O'Brien's hosts"), 0);
}

TEST_P(DeleteCategoryTest, AnUnknownCategoryAndAFailingStepStillSucceed) {
  EXPECT_TRUE(DeleteCategory(db(), "Nowhere"));

  addCategory("Routers");
  // One table the deletion walks is gone: the deletions after it still run.
  db().execute("DROP TABLE File_Group");
  // rowsOf would query the dropped File_Group, so the master tables are counted directly. Routers
  // is the one category seeded here, so no name filter is needed.
  EXPECT_TRUE(DeleteCategory(db(), "Routers"));
  EXPECT_EQ(count("Category_Group_Master"), 0);
  EXPECT_EQ(count("Trap_Group_Master"), 0);
  EXPECT_EQ(count("Category_Relation_Master"), 0);
}

CVD_DB_TEST_ON_ALL_ENGINES(DeleteCategoryTest);

}  // namespace
}  // namespace cvd::console
