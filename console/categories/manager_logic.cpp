/*
 * Keeps the state behind the category manager's two lists and turns user actions into staged edits
 * on work_. tree_ and rows_ are copies taken from work_: selecting a node refills rows_, and a
 * delete changes work_ first and then drops the same entry from the copy, so the two stay in step.
 * Activate fills the tree once; Ok or Cancel decides whether Write commits. Closed comes last and
 * looks at modified_ to decide whether the caches must be read again.
 */
#include "console/categories/manager_logic.h"

#include <exception>

#include "console/categories/category_text.h"
#include "console/common/database_failure.h"
#include "console/traps/trap_text.h"

namespace cvd::categories {

ManagerLogic::ManagerLogic(db::Connection& db, traps::TrapCaches& caches, ui::Prompt& prompt,
                           std::function<void()> refreshViews)
    : db_(db), caches_(caches), prompt_(prompt), refreshViews_(std::move(refreshViews)) {}

void ManagerLogic::Activate() {
  // The flag is set before the load, so a load that fails is reported once and not tried again at
  // the next activation.
  if (activated_) return;
  activated_ = true;
  try {
    work_.Load(db_);
  } catch (const std::exception& error) {
    prompt_.show({kConsoleTitle, console::FailureText(error), ui::Icon::Critical, ui::Buttons::Ok});
  }
  LoadCategoryTree();
}

std::optional<std::string> ManagerLogic::selectedName() const {
  if (!selected_) return std::nullopt;
  return tree_[*selected_];
}

void ManagerLogic::LoadCategoryTree() {
  tree_.clear();
  // The index belongs to the old tree_, so it is dropped before the refill; an empty tree leaves
  // nothing selected.
  selected_.reset();
  for (const auto& category : work_.categories()) tree_.push_back(category.name);
  if (!tree_.empty()) SelectCategory(0);
}

void ManagerLogic::SelectCategory(int index) {
  if (index < 0 || index >= static_cast<int>(tree_.size())) return;
  selected_ = index;
  title1_ = tree_[index];
  LoadTrapDetails(tree_[index]);
}

bool ManagerLogic::SelectCategoryNamed(const std::string& name) {
  for (std::size_t i = 0; i < tree_.size(); ++i) {
    if (SameCategoryName(tree_[i], name)) {
      SelectCategory(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

TrapListRow ManagerLogic::RowOf(const StoredDefinition& stored) {
  const TrapDefinition& d = stored.definition;
  TrapListRow row;
  row.trapTableId = stored.trapTableId;
  row.source = d.sourceAgent;
  // A generic trap of -1, a specific trap of 0 and a severity of -1 have no name to look up, so
  // their columns stay empty.
  if (d.genericTrap != -1) row.generic = traps::GenericTrapName(d.genericTrap);
  row.enterprise = caches_.TranslateEnterprise(d.enterpriseOid, traps::kOidToName);
  if (d.specificTrap != 0)
    row.trapName = caches_.LookupSpecificTrapName(d.enterpriseOid, d.specificTrap);
  row.variables = d.eventDescription;
  if (d.severity != -1) row.severity = traps::SeverityName(d.severity);
  return row;
}

void ManagerLogic::LoadTrapDetails(const std::string& name) {
  rows_.clear();
  selectedRow_.reset();
  const CategoryRecord* category = work_.find(name);
  if (!category) return;
  title2_ = category->description;
  try {
    // If a name lookup throws, the rows built so far stay in the list and the first of them is
    // still selected below.
    for (const auto& stored : category->definitions) rows_.push_back(RowOf(stored));
  } catch (const std::exception& error) {
    prompt_.show({kConsoleTitle, console::FailureText(error), ui::Icon::Critical, ui::Buttons::Ok});
  }
  if (!rows_.empty()) selectedRow_ = 0;
}

void ManagerLogic::SelectRow(int row) {
  if (row >= 0 && row < static_cast<int>(rows_.size())) selectedRow_ = row;
}

void ManagerLogic::DeleteCategory() {
  const auto name = selectedName();
  if (!name) return;
  if (prompt_.show({kConsoleTitle, "Do you want to remove the selected Category - '" + *name + "'?",
                    ui::Icon::Question, ui::Buttons::YesNo}) != ui::Answer::Yes)
    return;
  work_.DeleteCategory(*name);
  modified_ = true;
  // Copied before the reset below. Deleting index 2 of three leaves two nodes, and min(2, 1)
  // selects the new last one; deleting index 0 selects the node that moved up.
  const int was = *selected_;
  tree_.erase(tree_.begin() + was);
  selected_.reset();
  rows_.clear();
  selectedRow_.reset();
  title1_.clear();
  title2_.clear();
  if (!tree_.empty()) SelectCategory(std::min(was, static_cast<int>(tree_.size()) - 1));
}

void ManagerLogic::RemoveTrap() {
  const auto name = selectedName();
  if (!name || !selectedRow_) return;
  if (prompt_.show({kConsoleTitle, "Are you sure you want to remove selected Trap Detail?",
                    ui::Icon::Question, ui::Buttons::YesNo}) != ui::Answer::Yes)
    return;
  // The definition is found by the row's tag, not its position. This must come before the erase,
  // which destroys the row holding the tag.
  work_.RemoveDefinition(*name, rows_[*selectedRow_].trapTableId);
  modified_ = true;
  rows_.erase(rows_.begin() + *selectedRow_);
  selectedRow_.reset();
  if (!rows_.empty()) selectedRow_ = 0;
}

bool ManagerLogic::Write() {
  try {
    work_.Commit(db_);
    return true;
  } catch (const TrapGroupExists& exists) {
    prompt_.show({kConsoleTitle, TrapGroupExistsText(exists.category()), ui::Icon::Critical,
                  ui::Buttons::Ok});
    return false;
  } catch (const std::exception& error) {
    prompt_.show({kConsoleTitle, console::FailureText(error), ui::Icon::Critical, ui::Buttons::Ok});
    return false;
  }
}

bool ManagerLogic::Ok() { return Write(); }

bool ManagerLogic::Cancel() {
  if (!modified_) return true;
  switch (prompt_.show({kConsoleTitle,
                        "This action will undo the changes you have made. Select 'Yes' to save "
                        "the changes and exit or select 'No' to exit without saving the "
                        "changes.",
                        ui::Icon::Information, ui::Buttons::YesNoCancel})) {
    case ui::Answer::Yes:
      // Yes closes the window only when the write succeeds; after a failure the edits are still
      // staged.
      return Write();
    case ui::Answer::No:
      return true;
    default:
      return false;
  }
}

// With modified_ cleared, Closed returns at once and neither reloads the caches nor refreshes the
// views.
void ManagerLogic::CloseBox() { modified_ = false; }

void ManagerLogic::Closed() {
  if (!modified_) return;
  const auto showReason = [this](const std::string& description) {
    prompt_.show({kConsoleTitle, description, ui::Icon::Critical, ui::Buttons::Ok});
  };
  if (!caches_.LoadCategories(showReason)) {
    prompt_.show(
        {kConsoleTitle,
         std::string("Could not read category information from the Database. ") + kSupportSentence,
         ui::Icon::Critical, ui::Buttons::Ok});
  }
  // Reached after a failed reload too, so the name cache is emptied and the views are refreshed
  // either way.
  caches_.ClearTrapNameCache();
  if (refreshViews_) refreshViews_();
}

}  // namespace cvd::categories
