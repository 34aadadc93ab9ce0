// Editing a group without its widgets: the chooser (frmManualGroups, "Edit Groups") and the
// editor (frmEditGroup, "Edit Group") that moves computers in and out of the group and saves
// the members with the description in one transaction.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "suite/console/inventory_tables.h"
#include "ui/prompt.h"

namespace cvd::suite {

// The chooser's rows (group, description); when there are none the user is told and the
// chooser closes.
std::vector<std::pair<std::string, std::string>> OpenGroupChooser(InventoryTables& tables,
                                                                  ui::Prompt& prompt,
                                                                  bool autoDiscover);

class EditGroupLogic {
 public:
  EditGroupLogic(InventoryTables& tables, ui::Prompt& prompt, std::string group)
      : tables_(tables), prompt_(prompt), group_(std::move(group)) {}

  // Reads the members, the other computers and the description; false after a message when
  // they cannot be read.
  bool load();
  const std::string& group() const { return group_; }
  const std::vector<std::string>& members() const { return members_; }
  const std::vector<std::string>& others() const { return others_; }
  std::string description;

  // cmdRem: a member goes to the other computers; cmdUndo: the other way.
  void removeMember(const std::string& name) { move(name, members_, others_); }
  void addMember(const std::string& name) { move(name, others_, members_); }

  // "&Save": true when saved (the editor closes); a failure is shown and nothing changes.
  bool save();
  bool cancelled() const { return cancelled_; }

 private:
  static void move(const std::string& name, std::vector<std::string>& from,
                   std::vector<std::string>& to);

  InventoryTables& tables_;
  ui::Prompt& prompt_;
  std::string group_;
  std::vector<std::string> members_, others_;
  bool cancelled_ = true;
};

}  // namespace cvd::suite
