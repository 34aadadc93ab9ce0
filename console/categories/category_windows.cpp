#include "console/categories/category_windows.h"

#include "console/categories/frm_cat_ex_im.h"
#include "console/categories/frm_categories.h"

namespace cvd::categories {

void OpenCategoryManager(ui::Services services, db::Connection& db, traps::TrapCaches& caches,
                         QWidget* parent, std::function<void()> refreshViews) {
  FrmCategories manager(services, db, caches, std::move(refreshViews), parent);
  services.dialogs.run(manager);
  manager.logic().Closed();
}

void OpenCategoryExport(ui::Services services, db::Connection& db, QWidget* parent) {
  FrmCatExIm window(db, services.prompt, LibraryExport(), SaveFileDialog(), parent);
  services.dialogs.run(window);
}

}  // namespace cvd::categories
