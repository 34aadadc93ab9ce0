/*
 * Passes each request to open a window on to the category and alert libraries, with the services
 * and database connection taken from the main window at that moment. The category manager and the
 * filter list also receive a callback that resets the main window's views.
 */
#include "console/shell/console_windows.h"

#include "console/alerts/alert_windows.h"
#include "console/categories/category_windows.h"
#include "console/categories/filter_windows.h"

namespace cvd::console {

void ConsoleWindows::openCategories(QWidget& owner) {
  // The callback captures this object, which must outlive the window's use of it.
  categories::OpenCategoryManager(main_.services(), main_.logic().connection(),
                                  main_.logic().caches(), &owner, [this] { main_.resetViews(); });
}

void ConsoleWindows::openCategoryExport(QWidget& owner) {
  categories::OpenCategoryExport(main_.services(), main_.logic().connection(), &owner);
}

void ConsoleWindows::openFilters(QWidget& owner) {
  categories::OpenFilterList(
      main_.services(), main_.logic().connection(), main_.logic().caches(),
      [this] { main_.resetViews(); }, &owner);
}

void ConsoleWindows::openAlerts(QWidget& owner) {
  alerts::OpenAlertList(main_.services(), main_.registry(), main_.logic().connection(), &owner);
}

}  // namespace cvd::console
