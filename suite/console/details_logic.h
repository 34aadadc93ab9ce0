// The details dialog (frmDetails) without its widgets: a computer of the list (address,
// type, agents, an editable description) or a group of the tree (its rule and description).
#pragma once

#include <optional>
#include <string>

#include "suite/console/inventory_tables.h"
#include "ui/prompt.h"

namespace cvd::suite {

struct DetailsShown {
  bool computer = true;
  std::string frame;  // "System: name" or "Group: name"
  std::string address, type, agents, description;
  std::string os = "All", subnet = "All", domain = "All";
  bool operator==(const DetailsShown&) const = default;
};

class DetailsLogic {
 public:
  DetailsLogic(InventoryTables& tables, ui::Prompt& prompt) : tables_(tables), prompt_(prompt) {}

  // A computer's row of the list, or a tree node (the root: isRoot). Nothing after "Could not
  // retrive information." when there is nothing to show.
  std::optional<DetailsShown> showComputer(const ComputerRow* row);
  std::optional<DetailsShown> showGroup(const std::string* node, bool isRoot);
  // "&OK": a changed description of a computer is written as typed; false when that failed.
  bool ok(const std::string& typedDescription, bool changed);

 private:
  std::optional<DetailsShown> fail();

  InventoryTables& tables_;
  ui::Prompt& prompt_;
  std::string computer_;
};

}  // namespace cvd::suite
