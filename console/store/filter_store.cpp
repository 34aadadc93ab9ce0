/*
 * Saving a filter finds or adds its criteria row and then marks it with a group row; reading joins
 * the two tables, and deleting removes only the mark.
 */
#include "console/store/filter_store.h"

#include "console/store/row_lookup.h"

namespace cvd::categories {

// The Description of every Trap_Filter_Group row: one blank.
constexpr std::string_view kFilterDescription = " ";

std::int32_t SaveFilter(db::Connection& db, const FilterCriteria& c) {
  return console::InUnitOfWork(db, [&] {
    // Only these five columns are compared, so a row with another Community or Severity is reused
    // too. The insert joins the unit of work opened here, so a new criteria row is not left behind
    // if the group insert fails.
    std::int32_t id = console::FindOrInsertRowKey(db, "Trap_Detail", "Trap_Table_ID",
                                                  {{"Source_Agent", c.sourceAgent},
                                                   {"EnterpriseOid", c.enterpriseOid},
                                                   {"GenericTrap", c.genericTrap},
                                                   {"SpecificTrap", c.specificTrap},
                                                   {"EventDescription", c.eventDescription}});
    // Only Trap_ID is matched, so saving equal criteria twice leaves one group row and returns the
    // same id.
    console::InsertUnlessPresent(db, "Trap_Filter_Group", {{"Trap_ID", id}},
                                 {{"Description", kFilterDescription}});
    return id;
  });
}

void DeleteFilter(db::Connection& db, std::int32_t trapTableId) {
  db.execute("DELETE FROM Trap_Filter_Group WHERE Trap_ID = ?", {trapTableId});
}

std::vector<StoredFilter> ReadFilters(db::Connection& db) {
  std::vector<StoredFilter> filters;
  for (const auto& row :
       db.query("SELECT d.Trap_Table_ID, d.Source_Agent, d.EnterpriseOid, d.GenericTrap, "
                "d.SpecificTrap, d.EventDescription FROM Trap_Filter_Group f "
                "JOIN Trap_Detail d ON d.Trap_Table_ID = f.Trap_ID ORDER BY f.Row_Seq")) {
    filters.push_back({row.int32(0),
                       {.sourceAgent = row.text(1),
                        .enterpriseOid = row.text(2),
                        .genericTrap = row.int32(3),
                        .specificTrap = row.int32(4),
                        .eventDescription = row.text(5)}});
  }
  return filters;
}

}  // namespace cvd::categories
