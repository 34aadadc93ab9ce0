/*
 * Runs the steps of adding or editing a trap category, with StartFrom selecting the branch in
 * nearly every method. Activate prepares the page, Add turns the panel's choices into a definition
 * in rows_, and NextFinish checks the input and hands the result to CategoryWork through Save. A
 * new category passes through two modes on the same object, so the name and rows_ carry over
 * between them. The caller sets StartFrom, GroupName and TrapTableID first, then calls Activate.
 */
#include "console/categories/wizard_logic.h"

#include <exception>

#include "console/categories/category_text.h"
#include "console/common/database_failure.h"

namespace cvd::categories {

namespace {

// In SNMP, generic trap 6 means that the enterprise and the specific number identify the trap.
constexpr std::int32_t kEnterpriseSpecific = 6;
constexpr std::int32_t kInformation = 2;
constexpr std::int32_t kClear = 0;

}  // namespace

// The four references are kept, not owned, so their objects must outlive the wizard.
WizardLogic::WizardLogic(db::Connection& db, traps::TrapCaches& caches, CategoryWork& work,
                         ui::Prompt& prompt)
    : caches_(caches),
      work_(work),
      prompt_(prompt),
      db_(db),
      panel_(db, console::CategoryWizardPanelVariant()) {}

std::string WizardLogic::caption() const {
  switch (StartFrom) {
    case kNewCategory:
      return "Add Category";
    case kEditCategory:
      return "Edit Category";
    case kEditTrap:
      return "Edit Trap Detail";
    // Covers modes 6 and 9, which both collect definitions.
    default:
      return "Add Trap Detail";
  }
}

std::string WizardLogic::nextFinishText() const {
  return StartFrom == kNewCategory ? "&Next >" : "&Finish";
}

std::string WizardLogic::txtDescription() const { return panel_.value().trapDescription; }

// Mode 5 loads nothing here; its enterprise list is read when Next accepts the name.
void WizardLogic::Activate() {
  switch (StartFrom) {
    case kEditCategory:
      info1_ = "Edit the description for this category.";
      txtCatName = GroupName;
      if (const auto* category = work_.find(GroupName)) txtCatDescription = category->description;
      break;
    case kAddTraps:
      panel_.LoadEnterprises();
      PanelDefaults();
      break;
    case kEditTrap:
      info2_ =
          "Edit Trap information. Note that Enterprise can be selected only when Generic is "
          "'enterpriseSpecific'.";
      panel_.LoadEnterprises();
      ShowEdited();
      break;
    default:
      break;
  }
  // Rows left from an earlier run would otherwise be saved with this one.
  rows_.clear();
}

// Starting at severity 2 matters because Add refuses 0, so an untouched severity passes that
// check.
void WizardLogic::PanelDefaults() {
  panel_.chooseEnterpriseNamed(console::kAllText);
  panel_.chooseTrap(0);
  panel_.chooseGenericCode(kEnterpriseSpecific);
  panel_.chooseSeverityCode(kInformation);
  panel_.typeSource(console::kAllText);
  panel_.typeVarBinds("");
}

// Shows the definition being replaced. An enterprise or trap that EventStructure does not
// name is held by its OID and number, so that the edit keeps them unless the user changes
// them, rather than widening the definition to any trap.
void WizardLogic::ShowEdited() {
  const CategoryRecord* category = work_.find(GroupName);
  if (!category) return;
  const StoredDefinition* edited = nullptr;
  // The pointer refers into the category's own list, so that list must not change while it is in
  // use.
  for (const auto& stored : category->definitions)
    if (stored.trapTableId == TrapTableID) edited = &stored;
  if (!edited) return;
  const TrapDefinition& d = edited->definition;
  std::string enterprise;
  if (!d.enterpriseOid.empty()) enterprise = caches_.TranslateEnterprise(d.enterpriseOid, 0);
  if (!d.enterpriseOid.empty() &&
      (enterprise.empty() || enterprise.find('.') != std::string::npos)) {
    panel_.holdUnnamed(d.enterpriseOid, d.specificTrap);
  } else if (!enterprise.empty()) {
    panel_.chooseEnterpriseNamed(enterprise);
    // Number 0 names no specific trap, so no row is looked for.
    if (d.specificTrap != 0) {
      bool found = false;
      for (std::size_t row = 0; row < panel_.trapRows().size() && !found; ++row) {
        if (panel_.trapRows()[row].number == d.specificTrap) {
          panel_.chooseTrap(static_cast<int>(row));
          found = true;
        }
      }
      // The enterprise has a name but the number is not among its rows: with rows 3 and 5 and a
      // stored 7, the loop ends unfound and 7 is held.
      if (!found) panel_.holdUnnamed(enterprise, d.specificTrap);
    }
  }
  panel_.chooseGenericCode(d.genericTrap);
  panel_.chooseSeverityCode(d.severity);
  panel_.typeSource(d.sourceAgent.empty() ? console::kAllText : d.sourceAgent);
  panel_.typeVarBinds(d.eventDescription);
}

void WizardLogic::Inform(const std::string& text) {
  prompt_.show({kConsoleTitle, text, ui::Icon::Information, ui::Buttons::Ok});
}

bool WizardLogic::Ask(const std::string& question) {
  return prompt_.show({kConsoleTitle, question, ui::Icon::Question, ui::Buttons::YesNo}) ==
         ui::Answer::Yes;
}

bool WizardLogic::Add() {
  const console::TrapSelection v = panel_.value();
  // One filled criterion is enough: generic 3 with the rest empty passes, generic -1 with the rest
  // empty is refused. Severity and trap number do not count.
  if (v.varBinds.empty() && v.source.empty() && v.generic == -1 && v.trapName.empty() &&
      v.enterprise.empty()) {
    Inform("Please select atleast one unique property.");
    return false;
  }
  if (v.severity == kClear) {
    Inform("Severity should be other than the default 'Clear'.");
    return false;
  }
  TrapDefinition row;
  // Without an enterprise the OID stays empty, which ShowEdited later reads as no enterprise to
  // choose.
  if (!v.enterprise.empty()) row.enterpriseOid = caches_.TranslateEnterprise(v.enterprise, 1);
  row.specificTrap = v.trapNumber;
  row.severity = v.severity;
  row.genericTrap = v.generic;
  row.sourceAgent = v.source;
  row.eventDescription = v.varBinds;
  rows_.push_back(row);
  PanelDefaults();
  return true;
}

// Catches what the checks, list loading and Save throw, so a failure becomes a message and false
// keeps the wizard open.
bool WizardLogic::NextFinish() {
  try {
    return nextFinish();
  } catch (const std::exception& error) {
    // A database error in a check or a list: said, and the wizard stays as it was.
    prompt_.show({kConsoleTitle, console::FailureText(error), ui::Icon::Critical, ui::Buttons::Ok});
    return false;
  }
}

bool WizardLogic::nextFinish() {
  switch (StartFrom) {
    case kNewCategory:
      if (txtCatName.empty()) {
        Inform("Please assign a name to the category.");
      } else if (work_.NameTaken(db_, txtCatName)) {
        Inform("A category with this name viz. '" + txtCatName +
               " ' already exists. Please assign a unique name.");
      } else {
        // The rows are empty here, unless a refused Finish sent the user back to rename the
        // category: then they are kept for the Finish under the new name.
        StartFrom = kNewCategoryTraps;
        panel_.LoadEnterprises();
        PanelDefaults();
      }
      return false;
    case kNewCategoryTraps:
      // The question comes only when no rows were collected; No keeps the page open.
      if (rows_.empty() &&
          !Ask("Do you want to proceed without adding any members to '" + txtCatName + "'?"))
        return false;
      // A category whose trap group exists already could not get its definitions: it is
      // not staged, and the wizard goes back to the name with its rows, for another name.
      if (work_.TrapGroupTaken(db_, txtCatName)) {
        prompt_.show(
            {kConsoleTitle, TrapGroupExistsText(txtCatName), ui::Icon::Critical, ui::Buttons::Ok});
        StartFrom = kNewCategory;
        return false;
      }
      break;
    case kAddTraps:
      if (rows_.empty() && !Ask("Do you want to proceed without adding any new members?"))
        return false;
      break;
    case kEditTrap:
      // This mode shows no Add button, so Finish runs Add itself, and its refusal keeps the wizard
      // open.
      if (!Add()) return false;
      break;
    case kEditCategory:
      break;
    default:
      return false;
  }
  Save();
  // Done after Save, which in mode 8 still finds the category by GroupName.
  if (StartFrom == kNewCategoryTraps || StartFrom == kEditCategory) GroupName = txtCatName;
  // Reached only once Save has returned, so a refusal or an exception leaves the flag unchanged.
  ActionCancelled = false;
  return true;
}

void WizardLogic::Save() {
  switch (StartFrom) {
    case kNewCategoryTraps:
      // The severity passed here is the panel's current one, not a row's; after an Add it is 2
      // again unless the user changed it.
      work_.Create(txtCatName, txtCatDescription, panel_.value().severity, rows_);
      break;
    case kEditCategory:
      work_.EditDescription(GroupName, txtCatDescription);
      break;
    case kAddTraps:
      work_.AddDefinitions(GroupName, rows_);
      break;
    case kEditTrap:
      // Calling front() on an empty vector is undefined, hence the check.
      if (!rows_.empty()) work_.ReplaceDefinition(GroupName, TrapTableID, rows_.front());
      break;
    default:
      break;
  }
}

}  // namespace cvd::categories
