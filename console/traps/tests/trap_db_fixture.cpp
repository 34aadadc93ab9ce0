/*
 * Fills the test database: SetUp stores two trap definitions, and the helpers add further
 * definitions, categories and filters or empty the rule tables between cases.
 */
#include "console/traps/tests/trap_db_fixture.h"

namespace cvd::traps::testing {

void TrapDbTest::SetUp() {
  DatabaseTest::SetUp();
  // A skip in the base SetUp only returns from that function, so without this check the inserts
  // below would still run.
  if (IsSkipped()) return;
  AddTrapDefinition(kCisco, 5, "ciscoConfigChange", "cisco", "The configuration changed.");
  AddTrapDefinition(kUcd + std::string(".0"), 7, "ucdShutdown", "ucdavis",
                    "The agent is shutting down.");
}

void TrapDbTest::AddTrapDefinition(const std::string& oid, std::int32_t number,
                                   const std::string& trapName, const std::string& enterpriseName,
                                   const std::string& description) {
  // The column names mislead: RequestType takes the trap's number, SpecificTrap its name and Name
  // the enterprise's name.
  db().execute(
      "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, Name, "
      "TrapDescription) VALUES (?, ?, ?, 6, ?, ?)",
      {oid, number, trapName, enterpriseName, db::Memo{description}});
}

void TrapDbTest::AddCategories(const std::vector<CategorySpec>& specs) {
  // Stored one by one in the given order, which decides ties in severity.
  for (const auto& c : specs) {
    categories::CreateTrapCategory(db(), c.name, "", 0, c.definitions);
  }
}

void TrapDbTest::AddFilters(const std::vector<categories::FilterCriteria>& filters) {
  for (const auto& f : filters) categories::SaveFilter(db(), f);
}

void TrapDbTest::EmptyRuleTables() {
  for (const char* table : {"Category_Group_Master", "Category_Group", "Category_Group_Detail",
                            "Category_Relation_Master", "Trap_Group_Master", "Trap_Group",
                            "Trap_Group_Detail", "Trap_Filter_Group", "Trap_Detail"}) {
    db().execute(std::string("DELETE FROM ") + table);
  }
}

}  // namespace cvd::traps::testing
