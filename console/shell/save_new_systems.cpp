#include "console/shell/save_new_systems.h"

#include "console/traps/system_list.h"

namespace cvd::console {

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
        db.execute(
            "INSERT INTO System_Table (System_Name, System_Type, IP_Address) "
            "VALUES (?, 0, ?)",
            {row->name, row->address});
    }
    if (!db.queryOne("SELECT Module_ID FROM Module_Table WHERE System_Name = ? AND Module_ID = ?",
                     {stored, traps::kTrapManagerModule}))
      db.execute("INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, ?, 0)",
                 {stored, traps::kTrapManagerModule});
  }
}

}  // namespace cvd::console
