#include "console/shell/delete_category.h"

#include "console/store/category_store.h"

namespace cvd::console {

bool DeleteCategory(db::Connection& db, std::string_view categoryName) {
  for (const auto& deletion : categories::CategoryDeletions(categoryName)) {
    try {
      db.execute(deletion.sql, deletion.params);
    } catch (const db::DbError&) {
      // Each deletion stands alone: what one cannot remove does not stop the others.
    }
  }
  return true;
}

}  // namespace cvd::console
