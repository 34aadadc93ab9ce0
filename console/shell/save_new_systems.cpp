#include "console/shell/save_new_systems.h"

#include "console/traps/system_list.h"

namespace cvd::console {

namespace {

// Runs an insert; a duplicate key means another console or a receiver stored the row first
// (on a shared site), which is what the insert was for. Returns false then.
bool InsertUnlessThere(db::Connection& db, const char* sql, const std::vector<db::Param>& params) {
  try {
    db.execute(sql, params);
    return true;
  } catch (const db::DbError& error) {
    if (!error.isDuplicateKey()) throw;
    return false;
  }
}

}  // namespace

void SaveNewSystems(db::Connection& db, std::vector<SystemRow>& rows) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    // Names compare ignoring case; the Module_Table row takes the name as it is stored.
    std::string stored = row->name;
    if (auto byName = db.queryOne("SELECT System_Name FROM System_Table WHERE System_Name = ?",
                                  {row->name})) {
      stored = byName->text(0);
    } else {
      auto byAddress =
          db.queryOne("SELECT System_Name FROM System_Table WHERE IP_Address = ?", {row->address});
      if (byAddress)
        row->name = stored = byAddress->text(0);
      else
        InsertUnlessThere(db,
                          "INSERT INTO System_Table (System_Name, System_Type, IP_Address) "
                          "VALUES (?, 0, ?)",
                          {row->name, row->address});
    }
    if (!db.queryOne("SELECT Module_ID FROM Module_Table WHERE System_Name = ? AND Module_ID = ?",
                     {stored, traps::kTrapManagerModule}))
      InsertUnlessThere(
          db, "INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, ?, 0)",
          {stored, traps::kTrapManagerModule});
  }
}

}  // namespace cvd::console
