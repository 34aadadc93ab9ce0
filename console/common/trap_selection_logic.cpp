/*
 * Holds the state behind a panel for choosing traps, without any widgets: the lists, the chosen
 * indexes and which fields are enabled. A choice flows downwards: the generic type decides whether
 * an enterprise can be picked, and the enterprise decides which traps are read from the database.
 * Each choice ends in changed(), and value() turns the indexes back into codes and texts. The
 * PanelVariant given at construction decides which lists have an "-All-" entry, and with it how
 * index and code relate.
 */
#include "console/common/trap_selection_logic.h"

#include <algorithm>
#include <cctype>

#include "console/common/system_rows.h"
#include "console/common/text_limit.h"
#include "console/traps/trap_text.h"

namespace cvd::console {

namespace {

constexpr int kGenericCount = 7;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// the bytes of non-ASCII UTF-8 characters can be.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Does not move an index to the nearest valid one: for 3 items, index 3 gives -1, just as -5 does.
int ClampedIndex(int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size ? index : -1;
}

}  // namespace

PanelVariant WindowPanelVariant() {
  PanelVariant v;
  v.hasReadOnlyMode = true;
  return v;
}

PanelVariant CategoryWizardPanelVariant() {
  PanelVariant v;
  v.severityHasAll = false;
  v.sourceAtStart = "";
  v.varBindsMaxLength = 254;
  v.dropApostrophe = true;
  return v;
}

PanelVariant FilterPanelVariant() {
  PanelVariant v;
  v.hasSeverity = false;
  v.dropApostrophe = true;
  return v;
}

PanelVariant AlertPanelVariant() {
  PanelVariant v;
  v.hasSeverity = false;
  v.genericHasAll = false;
  v.sourceLabel = "Source                IP Address:";
  v.dropApostrophe = true;
  return v;
}

std::string AnyWhenAll(const std::string& text) { return text == kAllText ? std::string() : text; }

// source_ is filled from variant_, as the parameter has been moved from by then; variant_ must
// therefore stay declared before source_ in the class.
TrapSelectionLogic::TrapSelectionLogic(db::Connection& db, PanelVariant variant)
    : db_(db), variant_(std::move(variant)), source_(variant_.sourceAtStart) {
  if (!variant_.hasSeverity) severity_ = -1;
}

std::vector<std::string> TrapSelectionLogic::severityItems() const {
  std::vector<std::string> items;
  if (!variant_.hasSeverity) return items;
  if (variant_.severityHasAll) items.push_back(kAllText);
  for (int code = 0; code < kSeverityCount; ++code) items.push_back(traps::SeverityName(code));
  return items;
}

std::vector<std::string> TrapSelectionLogic::genericItems() const {
  std::vector<std::string> items;
  if (variant_.genericHasAll) items.push_back(kAllText);
  for (int code = 0; code < kGenericCount; ++code) items.push_back(traps::GenericTrapName(code));
  return items;
}

std::string TrapSelectionLogic::enterpriseText() const {
  return enterprise_ >= 0 ? enterprises_[enterprise_] : std::string();
}

// Names are dropped as duplicates only when they are equal to the letter, while the sort ignores
// case.
void TrapSelectionLogic::LoadEnterprises() {
  bFillingEnterprises_ = true;
  enterprises_.assign(1, kAllText);
  enterprise_ = -1;
  for (auto& name : traps::ReadEnterpriseNames(db_)) {
    if (std::ranges::find(enterprises_, name) == enterprises_.end())
      enterprises_.push_back(std::move(name));
  }
  // The list keeps itself sorted; "-All-" takes its place in the order like any name.
  std::ranges::stable_sort(enterprises_, LessIgnoringCase);
  // Cleared before "-All-" is chosen, because chooseEnterprise refills the trap list only while
  // the flag is off.
  bFillingEnterprises_ = false;
  chooseEnterpriseNamed(kAllText);
}

// For "-All-" the database is not asked, and the list holds just the "-All-" row.
void TrapSelectionLogic::LoadTraps(const std::string& enterprise) {
  trapRows_.clear();
  if (enterprise != kAllText) {
    trapRows_ = traps::ReadEnterpriseTraps(db_, enterprise);
    std::ranges::stable_sort(trapRows_, LessIgnoringCase, &traps::EnterpriseTrap::name);
  }
  // Put in after the sort, so "-All-" is always row 0 here, unlike in the enterprise list, and
  // there is always a row to select.
  trapRows_.insert(trapRows_.begin(), traps::EnterpriseTrap{kAllText, 0, ""});
  currentTrap_ = 0;
  trapHighlighted_ = true;
  changed();
}

void TrapSelectionLogic::typeSource(std::string text) {
  KeepCharacters(text, kSourceMaxLength);
  source_ = std::move(text);
  changed();
}

void TrapSelectionLogic::typeVarBinds(std::string text) {
  // A maximum of 0 means no limit.
  if (variant_.varBindsMaxLength > 0) KeepCharacters(text, variant_.varBindsMaxLength);
  varBinds_ = std::move(text);
  changed();
}

bool TrapSelectionLogic::acceptsKey(char32_t key) const {
  return !(variant_.dropApostrophe && key == U'\'');
}

void TrapSelectionLogic::chooseSeverity(int index) {
  // An index outside the list is ignored without a change notice, here and in the other choose
  // methods.
  if (!variant_.hasSeverity || ClampedIndex(index, severityItems().size()) < 0) return;
  severity_ = index;
  changed();
}

void TrapSelectionLogic::chooseGeneric(int index) {
  if (ClampedIndex(index, genericItems().size()) < 0) return;
  generic_ = index;
  if (!rulesRest()) {
    // Only the enterprise-specific type leaves the enterprise open to choice. Any other type puts
    // it back to "-All-", which also empties the trap list down to its "-All-" row; listeners then
    // get several change notices for one choice.
    enabled_.enterprise = index == enterpriseSpecificIndex();
    if (!enabled_.enterprise) chooseEnterpriseNamed(kAllText);
  }
  changed();
}

void TrapSelectionLogic::chooseEnterprise(int index) {
  if (ClampedIndex(index, enterprises_.size()) < 0) return;
  enterprise_ = index;
  if (!rulesRest() && !bFillingEnterprises_) LoadTraps(enterprises_[index]);
  changed();
}

bool TrapSelectionLogic::chooseEnterpriseNamed(std::string_view name) {
  auto found = std::ranges::find(enterprises_, name);
  // A name that is not in the list leaves the present choice as it was.
  if (found == enterprises_.end()) return false;
  chooseEnterprise(static_cast<int>(found - enterprises_.begin()));
  return true;
}

void TrapSelectionLogic::chooseTrap(int row) {
  if (ClampedIndex(row, trapRows_.size()) < 0) return;
  currentTrap_ = row;
  trapHighlighted_ = true;
  changed();
}

bool TrapSelectionLogic::chooseTrapNamed(std::string_view name) {
  auto found = std::ranges::find(trapRows_, name, &traps::EnterpriseTrap::name);
  if (found == trapRows_.end()) return false;
  chooseTrap(static_cast<int>(found - trapRows_.begin()));
  return true;
}

// With "-All-" at index 0 each code moves up by one: Critical, code 5, is index 6, or index 5 in a
// panel without "-All-".
void TrapSelectionLogic::chooseSeverityCode(std::int32_t code) {
  chooseSeverity(variant_.severityHasAll ? code + 1 : code);
}

void TrapSelectionLogic::chooseGenericCode(std::int32_t code) {
  chooseGeneric(variant_.genericHasAll ? code + 1 : code);
}

void TrapSelectionLogic::setEnabled(const PanelEnabled& enabled) {
  enabled_ = enabled;
  changed();
}

void TrapSelectionLogic::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  // Turning read-only off does not bring the fields back; that takes a call of setEnabled.
  if (readOnly) enabled_ = {false, false, false, false, false, false};
  changed();
}

// Sets the members directly instead of going through chooseEnterprise, which could read the
// enterprise's traps and replace the single row.
void TrapSelectionLogic::showSingle(const std::string& enterprise, const std::string& trapName) {
  enterprises_.assign(1, enterprise.empty() ? kAllText : enterprise);
  enterprise_ = 0;
  trapRows_.assign(1, traps::EnterpriseTrap{trapName.empty() ? kAllText : trapName, 0, ""});
  currentTrap_ = 0;
  trapHighlighted_ = true;
  changed();
}

// The row stays current, so value() still reports its trap.
void TrapSelectionLogic::clearHighlight() {
  trapHighlighted_ = false;
  changed();
}

void TrapSelectionLogic::holdUnnamed(const std::string& enterpriseOid, std::int32_t trapNumber) {
  if (enterpriseOid.empty()) return;
  if (std::ranges::find(enterprises_, enterpriseOid) == enterprises_.end()) {
    // Added only when missing and then sorted in, so the list stays ordered; the OID is looked up
    // by name below because its index is not known after the sort.
    enterprises_.push_back(enterpriseOid);
    std::ranges::stable_sort(enterprises_, LessIgnoringCase);
  }
  // Chosen while "filling", so that no search for traps of a name that is an OID empties the
  // list of the one trap it holds.
  bFillingEnterprises_ = true;
  chooseEnterpriseNamed(enterpriseOid);
  bFillingEnterprises_ = false;
  trapRows_.assign(1, traps::EnterpriseTrap{kAllText, 0, ""});
  // Trap number 12 gives the rows "-All-" and "12", and 0 gives "-All-" alone; choosing the last
  // row is right in both cases.
  if (trapNumber != 0)
    trapRows_.push_back(traps::EnterpriseTrap{std::to_string(trapNumber), trapNumber, ""});
  chooseTrap(static_cast<int>(trapRows_.size()) - 1);
}

TrapSelection TrapSelectionLogic::value() const {
  TrapSelection v;
  v.source = AnyWhenAll(source_);
  if (variant_.hasSeverity && severity_ >= 0)
    v.severity = variant_.severityHasAll ? severity_ - 1 : severity_;
  if (generic_ >= 0) v.generic = variant_.genericHasAll ? generic_ - 1 : generic_;
  v.enterprise = AnyWhenAll(enterpriseText());
  // The row is checked against the list's present size, so an index left from a longer list reads
  // nothing.
  if (currentTrap_ && *currentTrap_ < static_cast<int>(trapRows_.size())) {
    const auto& row = trapRows_[*currentTrap_];
    // For "-All-" the trap fields keep the defaults of TrapSelection.
    if (row.name != kAllText) {
      v.trapName = row.name;
      v.trapNumber = row.number;
      v.trapDescription = row.description;
    }
  }
  v.varBinds = AnyWhenAll(varBinds_);
  return v;
}

}  // namespace cvd::console
