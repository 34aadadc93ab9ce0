// What the trap filter list (frmFilters) holds and does, free of any window: one row per stored
// filter, adding and editing through the filter dialog, removing, and at close writing every
// change in one transaction and refreshing the console. Removals are held until the close like
// additions and edits, so a save that fails leaves the stored filters exactly as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/categories/category_text.h"
#include "console/categories/filter_info_logic.h"
#include "console/store/filter_store.h"
#include "console/traps/trap_caches.h"
#include "db/odbc/database.h"
#include "ui/prompt.h"

namespace cvd::categories {

inline constexpr const char* kFiltersCaption = "Filter Traps";
inline constexpr const char* kFiltersHelpText =
    "Traps that are of minor significance can be filtered out from the view."
    " The traps that meet the configured Filter criteria will not be shown.\r\r"
    "Note: Filtered traps are only not shown in the view. They are logged and"
    " can be seen in the Report / History as required.";
inline constexpr const char* kRemoveFilterQuestion =
    "Are you sure you want to remove the selected Trap Filter?";
// Follows a message about a database failure that the user cannot mend alone.
inline constexpr const char* kFiltersReadFailedText =
    "Could not read filter information from the Database. ";
inline constexpr const char* kFiltersSaveFailedText =
    "Could not save the filters to the Database. The stored filters are unchanged: no filter "
    "was added, changed or removed.\r\rDo you want to keep the window open and try again?";

// One row of the list: what it shows and the filter it stands for.
struct FilterRow {
  // Trap_Table_ID of the stored filter; none once the row was added or edited here.
  std::optional<std::int32_t> savedId{};
  std::string source{};
  std::string genericText{};
  std::string enterpriseName{};
  std::string trapName{};
  std::string varBinds{};
  std::int32_t generic = -1;
  std::string enterpriseOid{};  // the "Enterprise Name" column's tag
  std::int32_t specific = 0;    // the "Trap Name" column's tag

  FilterCriteria criteria() const { return {source, enterpriseOid, generic, specific, varBinds}; }
};

// Runs the filter dialog: nothing when it was cancelled, else the values OK set.
using FilterDialogFn =
    std::function<std::optional<FilterValues>(bool bEdit, const FilterValues& values)>;
// Reloads the Systems window and then every live trap window.
using ResetViewsFn = std::function<void()>;

class FilterListLogic {
 public:
  FilterListLogic(db::Connection& db, traps::TrapCaches& caches, ui::Prompt& prompt,
                  FilterDialogFn filterDialog, ResetViewsFn resetViews);

  // Loading: the stored filters, in the order they were written. A database error stops the
  // listing (rows read before it stay) and is shown.
  void Load();
  const std::vector<FilterRow>& rows() const { return rows_; }
  bool changed() const { return changed_; }

  // Each returns true when the list changed. Edit and Remove do nothing without a row.
  bool Add();
  bool Edit(std::optional<int> row);
  bool Remove(std::optional<int> row);

  // Closing: writes the removals and the new and edited rows in one transaction, then reloads
  // the filter cache, empties the trap-name cache and resets the views. True when the window
  // may close; false only when the save failed and the user chose to keep the window open.
  bool Close();

 private:
  void setRow(FilterRow& row, const FilterValues& values);
  bool save();
  void refresh();
  void showError(const std::string& description);

  db::Connection& db_;
  traps::TrapCaches& caches_;
  ui::Prompt& prompt_;
  FilterDialogFn filterDialog_;
  ResetViewsFn resetViews_;
  std::vector<FilterRow> rows_;
  // Stored filters removed or edited since the window opened, deleted at close.
  std::vector<std::int32_t> removed_;
  bool changed_ = false;
};

}  // namespace cvd::categories
