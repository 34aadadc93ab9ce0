// Removal of one trap category from every category, group and relation table, before the
// category is imported again. The criteria rows the groups pointed to stay.
#pragma once

#include <string_view>

#include "db/odbc/database.h"

namespace cvd::console {

// Runs each deletion on its own, without a transaction; a deletion that fails is skipped
// and the next one runs. Always true.
bool DeleteCategory(db::Connection& db, std::string_view categoryName);

}  // namespace cvd::console
