/*
 * Builds the filter window as a local object and runs it, so the window is destroyed as soon as
 * the dialog runner returns.
 */
#include "console/categories/filter_windows.h"

#include "console/categories/frm_filters.h"

namespace cvd::categories {

void OpenFilterList(ui::Services services, db::Connection& connection, traps::TrapCaches& caches,
                    std::function<void()> resetViews, QWidget* parent) {
  FrmFilters window(services, connection, caches, std::move(resetViews), parent);
  services.dialogs.run(window);
}

}  // namespace cvd::categories
