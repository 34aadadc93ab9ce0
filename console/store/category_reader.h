// Reading trap categories back: from a category's master row through its Category_Group rows
// to its "_Trap" group and on to the definitions the group links to, in the order the rows
// were written. A member whose definition row is missing is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/store/category_store.h"
#include "db/odbc/database.h"

namespace cvd::categories {

// A definition together with its Trap_Table_ID (what removing or replacing it needs).
struct StoredDefinition {
  std::int32_t trapTableId = 0;
  TrapDefinition definition;
};

struct CategoryRecord {
  std::string name{};
  std::string description{};
  std::int32_t severity = 0;
  std::vector<StoredDefinition> definitions;
};

// One category with the definitions of all its trap groups; nothing when it has no master row.
std::optional<CategoryRecord> ReadCategory(db::Connection& db, std::string_view name);

// The trap categories in the order they were written: the categories that have a group-detail
// row named their name followed by "_Trap". Categories with only file, registry or event
// groups are not among them.
std::vector<std::string> TrapCategoryNames(db::Connection& db);

// The category names the export window lists: each category once for every trap group its
// Category_Group rows reach (a category the wizard made has one), in the order written.
std::vector<std::string> CategoryNamesByTrapGroup(db::Connection& db);

// One entry of the console's category cache: a category's name and the definitions of one of
// its trap groups.
struct TrapCategory {
  std::string name{};
  std::vector<TrapDefinition> traps;
};

// Every trap category with its definitions, in the order the categories were written: one
// entry per trap group a category reaches.
std::vector<TrapCategory> ReadTrapCategories(db::Connection& db);

}  // namespace cvd::categories
