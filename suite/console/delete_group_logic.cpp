/*
 * Lists the group names for the dialog and deletes a chosen group once the user agrees. Database
 * errors of either step are caught here and shown through the prompt, so the caller sees just a
 * list or an outcome.
 */
#include "suite/console/delete_group_logic.h"

#include "db/odbc/db_error.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

std::vector<std::string> DeleteGroupLogic::load() {
  std::vector<std::string> names;
  try {
    for (auto& [name, description] : tables_.masterGroups()) names.push_back(name);
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, error.what()});
  }
  if (names.empty()) {
    prompt_.show({kProgramTitle, "There are no groups that can be deleted.", ui::Icon::Warning});
  } else if (autoDiscover_) {
    prompt_.show({kProgramTitle,
                  "Please note that in 'Auto Discover' mode it is recommended not to delete "
                  "groups based on domains as they are created automatically.",
                  ui::Icon::Information});
  }
  return names;
}

DeleteGroupLogic::Outcome DeleteGroupLogic::remove(const std::string& name) {
  // An answer other than Yes returns before the database is touched.
  if (prompt_.show({kProgramTitle, "Are you sure you want to delete group: " + name,
                    ui::Icon::Question, ui::Buttons::YesNo}) != ui::Answer::Yes)
    return Outcome::Kept;
  try {
    tables_.deleteGroup(name);
  } catch (const db::DbError& error) {
    // Two boxes: the database's own text first, then the group it concerns.
    prompt_.show({kProgramTitle, error.what()});
    prompt_.show(
        {kProgramTitle, "Error encountered while deleting group: " + name, ui::Icon::Warning});
    return Outcome::Failed;
  }
  // Reached only when deleteGroup did not throw; a later failure does not clear it.
  disturbed_ = true;
  return Outcome::Deleted;
}

}  // namespace cvd::suite
