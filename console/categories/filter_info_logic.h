// What the trap filter dialog (frmFilterInfo) holds and does, free of any window: the criteria
// of one filter, passed in by the filter list and handed back after a valid OK. The controls
// are the shared trap-criteria panel in its filter variant; the dialog itself reads and writes
// no filter in the database.
#pragma once

#include <cstdint>
#include <string>

#include "console/common/trap_selection_logic.h"
#include "db/odbc/database.h"
#include "ui/prompt.h"

namespace cvd::categories {

inline constexpr const char* kFilterInfoCaption = "Trap Filter";
inline constexpr const char* kNoPropertyText =
    "You have not selected any unique property. Please make atleast one property unique.";

// The dialog's members. Empty texts, Generic -1 and TrapID 0 stand for any value.
struct FilterValues {
  std::string Source{};
  std::int32_t Generic = -1;
  std::string EnterpriseName{};
  // In (edit) only: the stored OID and trap number, kept when the enterprise or trap has no
  // name the lists offer, so that an edit never widens a filter to "any" on its own.
  std::string EnterpriseOid{};
  std::string TrapName{};
  std::int32_t TrapID = 0;
  std::string VarBinds{};
  bool operator==(const FilterValues&) const = default;
};

class FilterInfoLogic {
 public:
  FilterInfoLogic(db::Connection& db, ui::Prompt& prompt);

  // Inputs, set before the dialog is shown.
  bool bEdit = false;
  FilterValues values;
  // True until a valid OK.
  bool bCancelled = true;

  console::TrapSelectionLogic& panel() { return panel_; }

  // The first activation fills the lists and shows the values (edit) or "-All-" everywhere
  // (add); later activations do nothing.
  void Activate();
  bool activated() const { return activated_; }
  // OK: refused with the message while no criterion is set; else the members are set from the
  // controls and the result is true (the dialog hides itself).
  bool Ok();

 private:
  void ShowFilterValues();

  ui::Prompt& prompt_;
  console::TrapSelectionLogic panel_;
  bool activated_ = false;
};

}  // namespace cvd::categories
