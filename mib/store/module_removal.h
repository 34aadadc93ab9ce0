// Taking one module's definitions out of the OID tree.
#pragma once

#include <cstdint>

#include "mib/store/mib_records.h"

namespace cvd::mib {

// Removes every definition of `moduleId` from the level that `first` owns (the store's root or
// a node's firstChild link), from its following siblings and from all their descendants:
// - a node that keeps other definitions shows its newest remaining one;
// - a node whose only definition goes is removed, unless other modules still have nodes
//   beneath it: then it stays, as the parent those nodes need, and its definition passes to
//   the module of its first child, so that the tree stays whole and can be saved.
// `total` and `nextLevel` are left as they were; CountNodes sets them again.
void RemoveModuleDefinitions(std::uint32_t moduleId, MibNodeLink& first);

}  // namespace cvd::mib
