/*
 * Holds the state of a two-page wizard: the setters store the inputs and work out which buttons
 * are offered. next() tests the name and opens page 2, where updateFinish() judges the input for
 * the chosen kind. finish() turns that input into a GroupRule or a member list, stores it through
 * InventoryTables and then calls populate_. Database errors from the table calls are shown through
 * the prompt and not passed on.
 */
#include "suite/console/group_wizard_logic.h"

#include <algorithm>

#include "db/odbc/db_error.h"
#include "suite/console/console_names.h"
#include "suite/console/discovery_logic.h"

namespace cvd::suite {

namespace {

// An octet box as a number; an empty box counts as 0.
int OctetValue(const std::string& text) { return std::max(OctetNumber(text), 0); }

// A subnet the wizard takes: a first octet of 1 to 255, then two more of 0 to 255, none left
// empty. Trailing 0 octets widen the subnet (10, 0 and 0 hold every address "10.x.y.z").
bool WizardSubnet(const std::array<std::string, 3>& octets) {
  // Uses OctetNumber() and not OctetValue(), which would turn an empty box into 0 and let it pass.
  return OctetNumber(octets[0]) > 0 &&
         std::all_of(octets.begin(), octets.end(), [](const std::string& octet) {
           return OctetNumber(octet) >= 0 && OctetNumber(octet) <= 255;
         });
}

// Used twice: by next() for a name among existingNames_, and by finish() for one the database
// already holds.
constexpr const char* kNotUnique = "The group name you entered is not unique.";

}  // namespace

GroupWizardLogic::GroupWizardLogic(InventoryTables& tables, ui::Prompt& prompt,
                                   std::vector<std::string> existingNames,
                                   std::function<bool()> populate)
    : tables_(tables),
      prompt_(prompt),
      existingNames_(std::move(existingNames)),
      populate_(std::move(populate)) {}

std::vector<std::string> GroupWizardLogic::load() {
  try {
    return tables_.computerNames();
  } catch (const db::DbError& error) {
    // The wizard stays usable with an empty list, since the system type and subnet kinds need no
    // computer names.
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return {};
  }
}

void GroupWizardLogic::setName(const std::string& name) {
  name_ = name;
  nameChanged();
}

void GroupWizardLogic::setDescription(const std::string& description) {
  description_ = description;
  nameChanged();
}

void GroupWizardLogic::nameChanged() {
  // The description starts as "-none-", so typing a name is enough to offer Next; clearing either
  // text withdraws both Next and Finish.
  if (!name_.empty() && !description_.empty()) {
    buttons_.next = true;
  } else {
    buttons_.next = false;
    buttons_.finish = false;
  }
}

std::string GroupWizardLogic::setOctet(int box, const std::string& text) {
  int value = OctetValue(text);
  // "300" is stored and returned as "255". An empty text is kept empty, so that WizardSubnet()
  // still sees it as missing.
  octets_[box] = !text.empty() && value > 255 ? "255" : text;
  updateFinish();
  return octets_[box];
}

void GroupWizardLogic::selectMembers(std::vector<std::string> members) {
  members_ = std::move(members);
  updateFinish();
}

void GroupWizardLogic::updateFinish() {
  // On page 1 the setters only store their values; next() has them judged when page 2 opens.
  if (step_ != 2) return;
  switch (kind_) {
    case GroupKind::SystemType:
      buttons_.finish = true;
      break;
    case GroupKind::Subnet:
      buttons_.finish = WizardSubnet(octets_);
      break;
    case GroupKind::Manual:
      buttons_.finish = !members_.empty();
      break;
  }
}

bool GroupWizardLogic::next() {
  for (const auto& existing : existingNames_) {
    if (SameName(existing, name_)) {
      prompt_.show({kProgramTitle, kNotUnique, ui::Icon::Warning});
      return false;
    }
  }
  // Must be set before updateFinish(), which returns at once on page 1.
  step_ = 2;
  buttons_.finish = false;
  updateFinish();
  buttons_.next = false;
  buttons_.previous = true;
  return true;
}

void GroupWizardLogic::previous() {
  // The kind, octets and members are kept, and the next call of next() tests the name again.
  step_ = 1;
  buttons_.previous = false;
  buttons_.next = true;
}

std::string GroupWizardLogic::subnet() const {
  return std::to_string(OctetValue(octets_[0])) + "." + std::to_string(OctetValue(octets_[1])) +
         "." + std::to_string(OctetValue(octets_[2])) + ".0";
}

bool GroupWizardLogic::finish() {
  // "&Finish" is not offered for such a subnet; nothing is written for one either.
  if (kind_ == GroupKind::Subnet && !WizardSubnet(octets_)) return false;
  prompt_.show({kProgramTitle,
                "'Corvida Management Console' will now start populating the newly created "
                "group.\rIf you have a large network this may take a few minutes.",
                ui::Icon::Information});
  // Only the field of the chosen kind is filled in. Members picked by hand are passed on for the
  // Manual kind alone, even if some were selected before the kind was changed.
  GroupRule rule;
  std::string description = description_;
  const bool byDefault = SameName(description, "-none-");
  std::vector<std::string> members;
  switch (kind_) {
    case GroupKind::SystemType:
      rule.osType = kOsFamilies[osFamily_].osType;
      if (byDefault) description = std::string("All ") + kOsFamilies[osFamily_].text;
      break;
    case GroupKind::Subnet:
      rule.subnet = subnet();
      if (byDefault) description = "All systems belonging to IP subnet " + rule.subnet;
      break;
    case GroupKind::Manual:
      members = members_;
      if (byDefault) description = "User selected systems";
      break;
  }
  try {
    if (!tables_.createGroup(name_, description, rule, members)) {
      prompt_.show({kProgramTitle, kNotUnique, ui::Icon::Warning});
      return false;
    }
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return false;
  }
  // Cleared only after the write succeeded, so cancelled() stays true for a wizard that stored
  // nothing.
  cancelled_ = false;
  // The new group is stored; members that the rule adds later come with the next discovery
  // as well, so a failure to fill them now is no reason to hold the wizard.
  populate_();
  prompt_.show({kProgramTitle,
                "Completed populating the newly created group.\rSelect 'OK' to view.",
                ui::Icon::Information});
  return true;
}

}  // namespace cvd::suite
