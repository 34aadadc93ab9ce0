// The "Delete Group" dialog (frmDeleteGroup) without its widgets: every group, domain groups
// included, deleted one at a time after a question, each in one transaction.
#pragma once

#include <string>
#include <vector>

#include "suite/console/inventory_tables.h"
#include "ui/prompt.h"

namespace cvd::suite {

class DeleteGroupLogic {
 public:
  DeleteGroupLogic(InventoryTables& tables, ui::Prompt& prompt, bool autoDiscover)
      : tables_(tables), prompt_(prompt), autoDiscover_(autoDiscover) {}

  // The group names; when there are none the user is told and the dialog closes.
  std::vector<std::string> load();
  enum class Outcome { Kept, Deleted, Failed };
  // "&Delete" of one group: asked first; a failure is shown and deletes nothing.
  Outcome remove(const std::string& name);
  // True once a group was deleted: the main window reloads its tree.
  bool disturbed() const { return disturbed_; }

 private:
  InventoryTables& tables_;
  ui::Prompt& prompt_;
  bool autoDiscover_;
  bool disturbed_ = false;
};

}  // namespace cvd::suite
