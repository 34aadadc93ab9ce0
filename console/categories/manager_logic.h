// The category manager (frmCategories) free of any window: the tree of trap categories, the
// trap list of the selected one, deleting categories and definitions, and the ways it closes.
// Every edit, its own and the wizard's, is staged in a CategoryWork and written in one short
// transaction at OK (or Yes to Cancel's question), so the receiver's writes never wait on an
// open dialog. After a change is written the console's caches are rebuilt and its views
// refreshed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/store/category_work.h"
#include "console/traps/trap_caches.h"
#include "ui/prompt.h"

namespace cvd::categories {

// One row of the trap list, as the columns show it.
struct TrapListRow {
  std::int32_t trapTableId = 0;  // the row's tag
  std::string source, generic, enterprise, trapName, variables, severity;
};

inline constexpr const char* kManagerHelp =
    "Categories are used to organize traps in an ordered and user friendly manner. Category "
    "Management is used extensively in Reports showing only the traps that you find "
    "interesting. This interface provides you with all the tools required to create, "
    "manipulate and manage Categories.";

class ManagerLogic {
 public:
  // `db` is the console's connection; `refreshViews` resets the Systems window and the live
  // trap windows after the caches were rebuilt.
  ManagerLogic(db::Connection& db, traps::TrapCaches& caches, ui::Prompt& prompt,
               std::function<void()> refreshViews);

  // The first activation reads the categories; later ones change nothing.
  void Activate();

  const std::vector<std::string>& tree() const { return tree_; }
  std::optional<int> selected() const { return selected_; }
  std::optional<std::string> selectedName() const;
  const std::string& lblTitle1() const { return title1_; }
  const std::string& lblTitle2() const { return title2_; }
  const std::vector<TrapListRow>& rows() const { return rows_; }
  std::optional<int> selectedRow() const { return selectedRow_; }
  bool bModified() const { return modified_; }
  CategoryWork& work() { return work_; }

  void LoadCategoryTree();
  void SelectCategory(int index);
  // Selects the category of that name, ignoring case; false when the tree has none.
  bool SelectCategoryNamed(const std::string& name);
  void LoadTrapDetails(const std::string& name);
  void SelectRow(int row);
  // The wizard staged something.
  void WizardChanged() { modified_ = modified_ || work_.modified(); }

  // Delete Cat... and Remove Trap: both ask first.
  void DeleteCategory();
  void RemoveTrap();

  // OK: writes the staged edits; true when the window closes (a failed write is shown and
  // keeps the window and the edits).
  bool Ok();
  // Cancel: without changes it closes; with changes it asks whether to save them.
  bool Cancel();
  // The close box: the staged edits are dropped without a question.
  void CloseBox();
  // Runs once the window has closed: rebuilds the caches and refreshes the views when
  // something was written (or the user chose to drop changes with Cancel).
  void Closed();

 private:
  bool Write();
  TrapListRow RowOf(const StoredDefinition& stored);

  db::Connection& db_;
  traps::TrapCaches& caches_;
  ui::Prompt& prompt_;
  std::function<void()> refreshViews_;
  CategoryWork work_;
  bool activated_ = false;
  bool modified_ = false;
  std::vector<std::string> tree_;
  std::optional<int> selected_;
  std::string title1_, title2_;
  std::vector<TrapListRow> rows_;
  std::optional<int> selectedRow_;
};

}  // namespace cvd::categories
