#include "delete_category.h"

#include <string>

namespace cvd::console {

namespace {

struct Deletion {
  const char* sql;
  const char* suffix;  // appended to the category name to give the row's name
};

// In this order: the category's own rows, then each group with its master row, then the
// relations in which the category is the parent or the child.
constexpr Deletion kDeletions[] = {
    {"DELETE FROM Category_Group WHERE Category_Name = ?", ""},
    {"DELETE FROM Category_Group_Detail WHERE Group_Name = ?", "_File"},
    {"DELETE FROM Category_Group_Detail WHERE Group_Name = ?", "_Registry"},
    {"DELETE FROM Category_Group_Detail WHERE Group_Name = ?", "_Event"},
    {"DELETE FROM Category_Group_Detail WHERE Group_Name = ?", "_Trap"},
    {"DELETE FROM Category_Group_Master WHERE Category_Name = ?", ""},
    {"DELETE FROM File_Group WHERE File_Group_Name = ?", "_File"},
    {"DELETE FROM File_Group_Master WHERE File_Group_Name = ?", "_File"},
    {"DELETE FROM Registry_Group WHERE Registry_Group_Name = ?", "_Registry"},
    {"DELETE FROM Registry_Group_Master WHERE Registry_Group_Name = ?", "_Registry"},
    {"DELETE FROM Event_Group WHERE Event_Group_Name = ?", "_Event"},
    {"DELETE FROM Event_Group_Master WHERE Event_Group_Name = ?", "_Event"},
    {"DELETE FROM Trap_Group WHERE Trap_Group_Name = ?", "_Trap"},
    {"DELETE FROM Trap_Group_Master WHERE Trap_Group_Name = ?", "_Trap"},
};

}  // namespace

bool DeleteCategory(db::Connection& db, std::string_view categoryName) {
  std::string name(categoryName);
  for (const Deletion& deletion : kDeletions) {
    try {
      db.execute(deletion.sql, {name + deletion.suffix});
    } catch (const db::DbError&) {
      // Each deletion stands alone: what one cannot remove does not stop the others.
    }
  }
  try {
    db.execute("DELETE FROM Category_Relation_Master WHERE Category_Name = ? OR Related_Category_Name = ?",
               {name, name});
  } catch (const db::DbError&) {
  }
  return true;
}

}  // namespace cvd::console
