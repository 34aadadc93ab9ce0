// Walking and building the OID tree of a store. Walks are iterative, so a deep tree read from
// a file cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <memory>

#include "mib/store/mib_records.h"

namespace cvd::mib {

// The node after `node` in pre-order (a node, then its children's subtrees, then its next
// sibling), staying inside the subtrees of the level whose parent is `levelParent` (nullptr
// for the top level). Nullptr after the last node.
MibNode* NextInPreorder(const MibNode* node, const MibNode* levelParent);

// Calls visit(node) for `first`, its following siblings and all their descendants, in
// pre-order. `visit` must not unlink nodes.
template <typename Visit>
void ForEachInPreorder(MibNode* first, Visit&& visit) {
  const MibNode* levelParent = first != nullptr ? first->parent : nullptr;
  for (MibNode* node = first; node != nullptr; node = NextInPreorder(node, levelParent)) {
    visit(*node);
  }
}

// Puts `node` after the last node of the sibling list that `firstLink` owns and gives it
// `parent`. Returns the node.
MibNode& AppendNode(MibNodeLink& firstLink, MibNode* parent, std::unique_ptr<MibNode> node);

// Makes the node show one of its definitions: its name, description, attributes and flag.
void ShowDefinition(MibNode& node, const _MIB_NODE_DEF& definition);

// Sets `total` (number of descendants) and `nextLevel` (number of children) of `first`, its
// following siblings and all their descendants. The store file depends on both.
void CountNodes(MibNode* first);

// The number of nodes of `first`, its following siblings and all their descendants.
std::size_t CountTreeNodes(const MibNode* first);

}  // namespace cvd::mib
