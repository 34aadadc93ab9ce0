/*
 * Keeps a working copy of the stored filters and writes it back only on closing. Load fills the
 * rows; Add, Edit and Remove change them in memory and note in removed_ which stored filters must
 * go. Close saves deletions and new rows in one transaction, then reloads the caches and resets
 * the views. A row's savedId tells the two kinds apart: set means stored and unchanged, empty
 * means still to be written.
 */
#include "console/categories/filter_list_logic.h"

#include <algorithm>
#include <exception>

#include "console/common/database_failure.h"
#include "console/settings/console_names.h"
#include "console/traps/trap_text.h"

namespace cvd::categories {

using console::kProgramTitle;

FilterListLogic::FilterListLogic(db::Connection& db, traps::TrapCaches& caches, ui::Prompt& prompt,
                                 FilterDialogFn filterDialog, ResetViewsFn resetViews)
    : db_(db),
      caches_(caches),
      prompt_(prompt),
      filterDialog_(std::move(filterDialog)),
      resetViews_(std::move(resetViews)) {}

void FilterListLogic::showError(const std::string& description) {
  prompt_.show({kProgramTitle, description, ui::Icon::Critical, ui::Buttons::Ok});
}

void FilterListLogic::Load() {
  rows_.clear();
  // Loading drops pending changes too; ids left in removed_ would otherwise be deleted by the next
  // save.
  removed_.clear();
  changed_ = false;
  try {
    for (const StoredFilter& stored : ReadFilters(db_)) {
      const FilterCriteria& c = stored.criteria;
      FilterRow row{.savedId = stored.trapTableId,
                    .source = c.sourceAgent,
                    .varBinds = c.eventDescription,
                    .generic = c.genericTrap,
                    .enterpriseOid = c.enterpriseOid,
                    .specific = c.specificTrap};
      // Generic -1, an empty OID and trap number 0 mean any value, so their texts stay blank.
      if (c.genericTrap != -1) row.genericText = traps::GenericTrapName(c.genericTrap);
      if (!c.enterpriseOid.empty())
        row.enterpriseName = caches_.TranslateEnterprise(c.enterpriseOid, traps::kOidToName);
      if (c.specificTrap != 0)
        row.trapName = caches_.LookupSpecificTrapName(c.enterpriseOid, c.specificTrap);
      rows_.push_back(std::move(row));
    }
  } catch (const std::exception& error) {
    showError(console::FailureText(error));
  }
}

void FilterListLogic::setRow(FilterRow& row, const FilterValues& v) {
  // Without an id the row counts as new and save() inserts it. The caller must have noted the old
  // id in removed_ before this.
  row.savedId.reset();
  row.source = v.Source;
  row.generic = v.Generic;
  row.genericText = v.Generic == -1 ? std::string() : traps::GenericTrapName(v.Generic);
  row.enterpriseName = v.EnterpriseName;
  // The dialog hands back only the enterprise text, so the OID that gets stored is looked up from
  // it here.
  row.enterpriseOid = v.EnterpriseName.empty()
                          ? std::string()
                          : caches_.TranslateEnterprise(v.EnterpriseName, traps::kNameToOid);
  row.trapName = v.TrapID != 0 ? v.TrapName : std::string();
  row.specific = v.TrapID;
  row.varBinds = v.VarBinds;
  changed_ = true;
}

bool FilterListLogic::Add() {
  std::optional<FilterValues> values = filterDialog_(false, FilterValues{});
  if (!values) return false;
  FilterRow row;
  setRow(row, *values);
  rows_.push_back(std::move(row));
  return true;
}

bool FilterListLogic::Edit(std::optional<int> index) {
  if (!index || *index < 0 || *index >= static_cast<int>(rows_.size())) return false;
  const FilterRow& shown = rows_[*index];
  std::optional<FilterValues> values =
      filterDialog_(true, FilterValues{.Source = shown.source,
                                       .Generic = shown.generic,
                                       .EnterpriseName = shown.enterpriseName,
                                       .EnterpriseOid = shown.enterpriseOid,
                                       .TrapName = shown.trapName,
                                       .TrapID = shown.specific,
                                       .VarBinds = shown.varBinds});
  if (!values) return false;
  FilterRow& row = rows_[*index];
  // An edit is saved as a delete plus an insert: editing stored filter 7 puts 7 in removed_, and
  // setRow then clears the row's id.
  if (row.savedId) removed_.push_back(*row.savedId);
  setRow(row, *values);
  return true;
}

bool FilterListLogic::Remove(std::optional<int> index) {
  if (!index || *index < 0 || *index >= static_cast<int>(rows_.size())) return false;
  if (prompt_.show({kProgramTitle, kRemoveFilterQuestion, ui::Icon::Question,
                    ui::Buttons::YesNo}) != ui::Answer::Yes)
    return false;
  // A row added in this session has no id and nothing stored, so erasing it is enough. The id must
  // be read before the erase.
  if (rows_[*index].savedId) removed_.push_back(*rows_[*index].savedId);
  rows_.erase(rows_.begin() + *index);
  changed_ = true;
  return true;
}

bool FilterListLogic::save() {
  try {
    db::Transaction transaction(db_);
    // Deletions come first, because the loop below writes back rows that they take away.
    for (std::int32_t id : removed_) DeleteFilter(db_, id);
    for (const FilterRow& row : rows_) {
      // A kept row whose criteria row lost its group rows to a removal gets one again.
      const bool lostGroup =
          row.savedId && std::ranges::find(removed_, *row.savedId) != removed_.end();
      // Two rows can share an id: if both carry 7 and one is removed, deleting 7 affects the other
      // as well, so that one is saved anew. A row whose id is not in removed_ is left as stored.
      if (!row.savedId || lostGroup) SaveFilter(db_, row.criteria());
    }
    transaction.commit();
    return true;
  } catch (const std::exception& error) {
    showError(console::FailureText(error));
    return false;
  }
}

void FilterListLogic::refresh() {
  if (!caches_.LoadFilters([this](const std::string& description) { showError(description); }))
    prompt_.show({kProgramTitle, std::string(kFiltersReadFailedText) + kSupportSentence,
                  ui::Icon::Critical, ui::Buttons::Ok});
  // Emptied before the views are reset, so that they look trap names up afresh.
  caches_.ClearTrapNameCache();
  // The callback is optional; calling an empty std::function would throw.
  if (resetViews_) resetViews_();
}

// True lets the window close. False keeps it open after a failed save, with rows_ and removed_
// intact, so the next Close tries the whole save again.
bool FilterListLogic::Close() {
  if (!changed_) return true;
  if (!save()) {
    if (prompt_.show({kProgramTitle, kFiltersSaveFailedText, ui::Icon::Question,
                      ui::Buttons::YesNo}) == ui::Answer::Yes)
      return false;
    // Closed without saving: the stored filters, and so the console's, stay as they were.
    changed_ = false;
    return true;
  }
  // Runs only after the commit, so the caches are reloaded from the filters just saved.
  refresh();
  changed_ = false;
  removed_.clear();
  return true;
}

}  // namespace cvd::categories
