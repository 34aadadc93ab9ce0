/*
 * Registers and removes the event database's ODBC data source at system scope through the db
 * set-up library. Both functions use the same name and scope, so removal finds what creation made.
 */
#include "libs/insthooks/data_source.h"

#include <filesystem>

#include "db/setup/setup.h"

namespace cvd::insthooks {

bool CreateEventDataSource(std::string_view databaseFile) {
  std::filesystem::path file(databaseFile);
  if (file.empty() || !file.is_absolute()) return false;
  try {
    db::setup::RegisterDataSource(db::setup::SqliteDataSource(kEventDataSource, file),
                                  db::setup::Scope::System);
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

void RemoveDataSource() {
  db::setup::UnregisterDataSource(kEventDataSource, db::setup::Scope::System);
}

}  // namespace cvd::insthooks
