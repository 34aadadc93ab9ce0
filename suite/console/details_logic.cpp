/*
 * Gathers what the details dialog shows for a computer or a group, and stores an edited computer
 * description. A missing selection or a failed read ends in one message and an empty result.
 */
#include "suite/console/details_logic.h"

#include "db/odbc/db_error.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

std::optional<DetailsShown> DetailsLogic::fail() {
  prompt_.show({kProgramTitle, "Could not retrive information.", ui::Icon::Critical});
  return std::nullopt;
}

std::optional<DetailsShown> DetailsLogic::showComputer(const ComputerRow* row) {
  if (!row) return fail();
  DetailsShown shown;
  try {
    // Three cases: no value gives the error text, an empty address "-Not Resolved-", and anything
    // else is shown as it is.
    auto address = tables_.computerAddress(row->system);
    shown.address = !address           ? "-error retriving data-"
                    : address->empty() ? "-Not Resolved-"
                                       : *address;
  } catch (const db::DbError&) {
    return fail();
  }
  // Remembered only once the address read has succeeded; ok() writes to this computer.
  computer_ = row->system;
  shown.frame = "System: " + row->system;
  shown.type = row->type;
  shown.description = row->description;
  shown.agents = row->agents;
  return shown;
}

std::optional<DetailsShown> DetailsLogic::showGroup(const std::string* node, bool isRoot) {
  if (!node) return fail();
  DetailsShown shown;
  shown.computer = false;
  if (isRoot) {
    shown.frame = "Group: Computers";
    shown.description = "All Computers";
    return shown;
  }
  std::optional<GroupDetails> group;
  try {
    group = tables_.groupDetails(*node);
  } catch (const db::DbError&) {
  }
  if (!group) return fail();
  shown.frame = "Group: " + group->name;
  // Type 0, an empty subnet or an empty domain leaves the field at its default.
  if (group->osType != 0) shown.os = OsTypeName(group->osType);
  if (!group->subnet.empty()) shown.subnet = group->subnet;
  if (!group->domain.empty()) shown.domain = group->domain;
  shown.description = group->description;
  return shown;
}

bool DetailsLogic::ok(const std::string& typedDescription, bool changed) {
  if (computer_.empty() || !changed) return true;
  try {
    // Keeps at most 254 bytes: a text of 300 loses its last 46.
    tables_.setDescription(computer_, typedDescription.substr(0, 254));
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return false;
  }
  return true;
}

}  // namespace cvd::suite
