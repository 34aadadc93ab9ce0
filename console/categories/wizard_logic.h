// The category wizard (frmTrpCatWiz) free of any window: its two pages, the trap definitions
// collected with Add, and Finish, which stages the result in the category manager's unit of
// work (CategoryWork). The modes keep the manager's numbers:
//
//   5  new category, name page ("Add Category", "&Next >"); Next moves on to 6
//   6  new category, criteria page ("Add Trap Detail"); a Finish refused for the name's trap
//      group goes back to 5 with the definitions kept
//   8  new description of GroupName ("Edit Category")
//   9  definitions added to GroupName ("Add Trap Detail")
//   10 definition TrapTableID of GroupName replaced ("Edit Trap Detail")
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/common/trap_selection_logic.h"
#include "console/store/category_work.h"
#include "console/traps/trap_caches.h"
#include "ui/prompt.h"

namespace cvd::categories {

enum WizardMode : std::int32_t {
  kNewCategory = 5,
  kNewCategoryTraps = 6,
  kEditCategory = 8,
  kAddTraps = 9,
  kEditTrap = 10,
};

class WizardLogic {
 public:
  // The enterprise and trap lists are read through `db`; names become OIDs through `caches`.
  WizardLogic(db::Connection& db, traps::TrapCaches& caches, CategoryWork& work,
              ui::Prompt& prompt);

  // Set by the caller before Activate, read after the wizard closed.
  std::int32_t StartFrom = kNewCategory;
  std::string GroupName;
  std::int32_t TrapTableID = 0;
  bool ActionCancelled = true;

  // The category page's boxes.
  std::string txtCatName;
  std::string txtCatDescription;

  // Fills the page of the mode; in mode 10 the panel shows the definition being replaced.
  void Activate();

  bool categoryPage() const { return StartFrom == kNewCategory || StartFrom == kEditCategory; }
  std::string caption() const;
  std::string nextFinishText() const;
  bool addVisible() const { return StartFrom == kNewCategoryTraps || StartFrom == kAddTraps; }
  bool nameEnabled() const { return StartFrom == kNewCategory; }
  const std::string& lblInfo1() const { return info1_; }
  const std::string& lblInfo2() const { return info2_; }
  // The trap description of the chosen trap row.
  std::string txtDescription() const;

  console::TrapSelectionLogic& panel() { return panel_; }
  const std::vector<TrapDefinition>& TrapRows() const { return rows_; }

  // The Add step: checks the panel, appends its definition and puts the panel back to its
  // defaults. False when a message refused it.
  bool Add();
  // Next or Finish; true when the wizard is done and closes.
  bool NextFinish();

 private:
  bool nextFinish();
  void PanelDefaults();
  void ShowEdited();
  bool Ask(const std::string& question);
  void Inform(const std::string& text);
  void Save();

  traps::TrapCaches& caches_;
  CategoryWork& work_;
  ui::Prompt& prompt_;
  db::Connection& db_;
  console::TrapSelectionLogic panel_;
  std::vector<TrapDefinition> rows_;
  std::string info1_ = "Provide information about new trap category that you want to create.";
  std::string info2_ =
      "Add Traps to the category. Note that Enterprise can be selected only when Generic is "
      "'enterpriseSpecific'.";
};

}  // namespace cvd::categories
