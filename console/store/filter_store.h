// Trap filters: a criteria row of Trap_Detail (shared with the alert rules) made a filter by a
// Trap_Filter_Group row that names it. Removing a filter deletes only its group rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::categories {

// The criteria of a filter. Empty texts, generic -1 and specific 0 stand for any value.
struct FilterCriteria {
  std::string sourceAgent{};
  std::string enterpriseOid{};
  std::int32_t genericTrap = -1;
  std::int32_t specificTrap = 0;
  std::string eventDescription{};

  bool operator==(const FilterCriteria&) const = default;
};

// Stores a filter: the Trap_Detail row with these five values (found, possibly one an alert
// wrote, or added with Community and Severity at their defaults) and a Trap_Filter_Group row for
// it unless one exists. Returns the row's Trap_Table_ID.
std::int32_t SaveFilter(db::Connection& db, const FilterCriteria& criteria);

// Removes the filter on criteria row `trapTableId`: its Trap_Filter_Group rows; the criteria
// row stays.
void DeleteFilter(db::Connection& db, std::int32_t trapTableId);

struct StoredFilter {
  std::int32_t trapTableId = 0;
  FilterCriteria criteria;
};

// Every filter in the order it was written; a group row whose criteria row is missing is
// skipped.
std::vector<StoredFilter> ReadFilters(db::Connection& db);

}  // namespace cvd::categories
