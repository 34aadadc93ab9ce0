/*
 * Carries one filter's criteria into the shared panel and back. The caller sets bEdit and values
 * before the first Activate, which fills the controls from them. Ok reads the panel into the same
 * values and clears bCancelled, so values hold the user's choice only once Ok has returned true.
 */
#include "console/categories/filter_info_logic.h"

#include "console/settings/console_names.h"

namespace cvd::categories {

using console::kAllText;

FilterInfoLogic::FilterInfoLogic(db::Connection& db, ui::Prompt& prompt)
    : prompt_(prompt), panel_(db, console::FilterPanelVariant()) {}

void FilterInfoLogic::Activate() {
  // Filling the controls a second time would overwrite what the user has entered since.
  if (activated_) return;
  activated_ = true;
  panel_.LoadEnterprises();
  if (bEdit)
    ShowFilterValues();
  else
    panel_.chooseGenericCode(-1);
}

void FilterInfoLogic::ShowFilterValues() {
  if (!values.Source.empty()) panel_.typeSource(values.Source);
  panel_.chooseGenericCode(values.Generic);
  // The stored OID stands in when the enterprise has no name; with neither, the filter means any
  // enterprise.
  const std::string& enterprise =
      values.EnterpriseName.empty() ? values.EnterpriseOid : values.EnterpriseName;
  if (enterprise.empty()) {
    panel_.chooseEnterpriseNamed(kAllText);
  } else if (!panel_.chooseEnterpriseNamed(enterprise)) {
    // An enterprise the lists do not name: its OID and trap number stay as stored.
    panel_.holdUnnamed(enterprise, values.TrapID);
  }
  // Runs after the enterprise is chosen, because the trap names on offer depend on it.
  if (!values.TrapName.empty() && !panel_.chooseTrapNamed(values.TrapName) && values.TrapID != 0) {
    // A trap the enterprise's list no longer names: its number stays as stored.
    panel_.holdUnnamed(panel_.enterpriseText(), values.TrapID);
  }
  if (!values.VarBinds.empty()) panel_.typeVarBinds(values.VarBinds);
}

bool FilterInfoLogic::Ok() {
  const console::TrapSelection chosen = panel_.value();
  if (chosen.source.empty() && chosen.generic == -1 && chosen.enterprise.empty() &&
      chosen.varBinds.empty()) {
    prompt_.show({console::kProgramTitle, kNoPropertyText, ui::Icon::Information, ui::Buttons::Ok});
    // values and bCancelled are still untouched here, so a refused OK changes nothing for the
    // caller.
    return false;
  }
  values.Source = chosen.source;
  values.Generic = chosen.generic;
  values.EnterpriseName = chosen.enterprise;
  // The old OID may belong to another enterprise; the filter list derives the new one from
  // EnterpriseName.
  values.EnterpriseOid.clear();
  values.TrapName = chosen.trapName;
  values.TrapID = chosen.trapNumber;
  values.VarBinds = chosen.varBinds;
  bCancelled = false;
  return true;
}

}  // namespace cvd::categories
