// The operating system of a computer as the explorer learns it: from the computer's row of
// the inventory (System_Table of the data source cvddb), refreshed from the network when the
// row holds no type, and asked of the computer itself when it has no row or the database
// cannot be reached.
#pragma once

#include <string>

#include "suite/explorer/network_inventory.h"

namespace cvd::explorer {

inline constexpr const char* kInventorySource = "cvddb";

// 0 for an empty name; -1 when no type can be found.
int GetSystemType(NetworkInventory& inventory, const std::string& computer);
// What the computer reports of itself: 0 for an empty name, -1 when it does not answer.
int QuerySystemType(NetworkInventory& inventory, const std::string& computer);

}  // namespace cvd::explorer
