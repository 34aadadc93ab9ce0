// Writing trap categories: the category rows, the category's trap group and the shared trap
// definitions (Trap_Group_Detail) that the group links to.
//
// Every function works on the connection it is given and joins the transaction open on it, so
// the category manager can stage its edits and write them in one short transaction. Rows are
// found again by their natural key before one is added. Definitions are never deleted: several
// categories may share one, and one may stay without any category.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/database.h"
#include "libs/exim/category_tables.h"

namespace cvd::categories {

// One trap definition: criteria and the severity a matching trap gets. Empty texts, generic -1
// and specific 0 stand for any value; they are stored as '' and numbers, never NULL.
struct TrapDefinition {
  std::string sourceAgent{};
  std::string enterpriseOid{};
  std::int32_t genericTrap = -1;
  std::int32_t specificTrap = 0;
  std::int32_t severity = 0;
  std::string eventDescription{};

  bool operator==(const TrapDefinition&) const = default;
};

// Find-or-insert by natural key, one per table. Those returning bool say whether a row was
// added.
bool InsertCategoryMaster(db::Connection& db, std::string_view name, std::string_view description,
                          std::int32_t severity);
// The Category_ID of the Category_Group_Detail row (kind, group name).
std::int32_t FindOrInsertGroupDetail(db::Connection& db, GroupKind kind,
                                     std::string_view groupName);
bool LinkCategoryGroup(db::Connection& db, std::string_view category, std::int32_t categoryId);
bool InsertTrapGroupMaster(db::Connection& db, std::string_view groupName,
                           std::string_view description);
// The Trap_Table_ID of the definition with these six values.
std::int32_t FindOrInsertDefinition(db::Connection& db, const TrapDefinition& definition);
// Makes the definition a member of the trap group; a repeated member gives one link.
bool LinkDefinition(db::Connection& db, std::string_view groupName, std::int32_t trapTableId);
bool InsertCategoryRelation(db::Connection& db, std::string_view category);

enum class CreateResult {
  Created,
  // The trap group of that name existed already: the category, group-detail and
  // Category_Group rows are written, nothing after them.
  TrapGroupExists,
};

// Puts a new trap category together: its master row, its "_Trap" group-detail row and the
// Category_Group row joining them, its trap group, a member per definition (reusing equal
// definitions) and its place under "All Categories".
CreateResult CreateTrapCategory(db::Connection& db, std::string_view name,
                                std::string_view description, std::int32_t severity,
                                const std::vector<TrapDefinition>& definitions);

// Gives a category a new description, on its master row and its trap group; the category's
// own severity goes back to 0.
void UpdateCategoryDescription(db::Connection& db, std::string_view name,
                               std::string_view description);

// Adds definitions to a category, first giving it the trap group it lacks (its group-detail
// row, the Category_Group row and the trap group, the last without description). Equal
// definitions are reused and a definition already in the group gives no second link. True
// when a row was added.
bool AddDefinitions(db::Connection& db, std::string_view name,
                    const std::vector<TrapDefinition>& definitions);

// Replaces one definition of a category's trap group by another; the old definition row
// stays. The Trap_Table_ID of the new one.
std::int32_t ReplaceDefinition(db::Connection& db, std::string_view name, std::int32_t oldId,
                               const TrapDefinition& definition);

// Removes one definition from a category's trap group; the definition row stays.
void RemoveDefinition(db::Connection& db, std::string_view category, std::int32_t trapTableId);

// Deletes a trap category the category manager's way: its Category_Group rows, its "_Trap"
// group-detail row, its master row, its relation under "All Categories", its trap group's
// members and master row. Its file, registry and event groups, relations in which it is the
// parent, and all definitions stay.
void DeleteTrapCategory(db::Connection& db, std::string_view name);

// One statement of a category's removal by name, with its parameters.
struct CategoryDeletion {
  std::string sql;
  std::vector<db::Param> params;
};

// The statements that remove a category by name, in order: its Category_Group rows, its
// group-detail rows of all four kinds, its master row, the member and master rows of each of
// its groups, and every relation in which the name is parent or child. Detail rows
// (definitions and the file, registry and event items) stay.
std::vector<CategoryDeletion> CategoryDeletions(std::string_view name);

// Deletes a category by name before it is imported again: CategoryDeletions in one unit of
// work.
void DeleteCategory(db::Connection& db, std::string_view name);

}  // namespace cvd::categories
