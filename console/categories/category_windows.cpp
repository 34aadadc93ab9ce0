#include "console/categories/category_windows.h"

#include "console/categories/frm_cat_ex_im.h"
#include "console/categories/frm_categories.h"
#include "ui/widgets/cursor.h"

namespace cvd::categories {

void OpenCategoryManager(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
                         QWidget* parent, std::function<void()> refreshViews) {
  FrmCategories manager(services, db, caches, std::move(refreshViews), parent);
  services.dialogs.run(manager);
  // The console is refreshed under the hourglass; a box on the way shows the normal pointer.
  ui::BusyCursor hourglass;
  manager.logic().Closed();
}

void OpenCategoryExport(ui::Services services, db::Connection& db, QWidget* parent) {
  FrmCatExIm window(db, services.prompt, LibraryExport(), SaveFileDialog(), parent);
  services.dialogs.run(window);
}

}  // namespace cvd::categories
