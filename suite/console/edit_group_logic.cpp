/*
 * Loads a group for editing, moves names between its members and the other computers, and writes
 * the result back. load() fills both lists, the moves change them in memory only, and save() hands
 * the members and the description to the tables. Database errors are caught here and shown, so
 * callers see just a list or a bool.
 */
#include "suite/console/edit_group_logic.h"

#include <algorithm>

#include "db/odbc/db_error.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

std::vector<std::pair<std::string, std::string>> OpenGroupChooser(InventoryTables& tables,
                                                                  ui::Prompt& prompt,
                                                                  bool autoDiscover) {
  std::vector<std::pair<std::string, std::string>> groups;
  try {
    groups = tables.masterGroups();
  } catch (const db::DbError& error) {
    // The list stays empty after a failed read, so the message about no groups follows this one.
    prompt.show({kProgramTitle, error.what()});
  }
  if (groups.empty()) {
    prompt.show({kProgramTitle, "There are no groups that can be edited."});
  } else if (autoDiscover) {
    prompt.show({kProgramTitle,
                 "Please note that in 'Auto Discover' mode editing auto groups (e.g. groups based "
                 "on domains, OS Type etc.) is not recommended as they are populated "
                 "automatically.",
                 ui::Icon::Information});
  }
  return groups;
}

bool EditGroupLogic::load() {
  try {
    members_ = tables_.groupMembers(group_);
    // Emptied first, since the loop appends and a second load would double the names.
    others_.clear();
    for (auto& name : tables_.computerNames()) {
      bool member = std::any_of(members_.begin(), members_.end(),
                                [&](const std::string& m) { return SameName(m, name); });
      if (!member) others_.push_back(std::move(name));
    }
    description = tables_.groupDescription(group_);
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return false;
  }
  return true;
}

// Needs the exact text of an entry, unlike the SameName test in load(); an unknown name changes
// nothing. The name is copied before the erase, which invalidates the iterator.
void EditGroupLogic::move(const std::string& name, std::vector<std::string>& from,
                          std::vector<std::string>& to) {
  auto found = std::find(from.begin(), from.end(), name);
  if (found == from.end()) return;
  to.push_back(*found);
  from.erase(found);
}

bool EditGroupLogic::save() {
  try {
    tables_.saveGroup(group_, members_, description);
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return false;
  }
  // Cleared only after a successful save, so closing the editor in another way counts as
  // cancelled.
  cancelled_ = false;
  return true;
}

}  // namespace cvd::suite
