/*
 * Walks the tree by following child, sibling and parent links, so no recursion is needed.
 * CountNodes and CountTreeNodes both rest on that walk, and AppendNode sets the parent pointer it
 * climbs by. Appending leaves the counts alone; CountNodes sets them afterwards.
 */
#include "mib/store/mib_tree.h"

#include <vector>

namespace cvd::mib {

MibNode* NextInPreorder(const MibNode* node, const MibNode* levelParent) {
  if (node->firstChild) return node->firstChild.get();
  while (node != nullptr) {
    if (node->next) return node->next.get();
    // The climb ends at the starting level, before it could reach the siblings of levelParent
    // itself.
    if (node->parent == levelParent) return nullptr;
    node = node->parent;
  }
  return nullptr;
}

MibNode& AppendNode(MibNodeLink& firstLink, MibNode* parent, std::unique_ptr<MibNode> node) {
  MibNodeLink* link = &firstLink;
  while (*link) link = &(*link)->next;
  node->parent = parent;
  *link = std::move(node);
  return **link;
}

void ShowDefinition(MibNode& node, const _MIB_NODE_DEF& definition) {
  node.name = definition.name;
  node.description = definition.description;
  node.attributes = definition.attributes;
  node.flag = definition.flag;
}

void CountNodes(MibNode* first) {
  if (first == nullptr) return;
  const MibNode* levelParent = first->parent;
  std::vector<MibNode*> preorder;
  ForEachInPreorder(first, [&](MibNode& node) {
    node.total = 0;
    node.nextLevel = 0;
    preorder.push_back(&node);
  });
  // Every descendant of a node comes after it in pre-order, so walking backwards adds each
  // node's complete count to its parent.
  for (auto it = preorder.rbegin(); it != preorder.rend(); ++it) {
    MibNode* node = *it;
    // The first level's parent lies outside the walk, and is null at the top of the tree.
    if (node->parent == levelParent) continue;
    node->parent->nextLevel += 1;
    // A child with two leaves has total 2 by now, so it adds 3.
    node->parent->total += node->total + 1;
  }
}

std::size_t CountTreeNodes(const MibNode* first) {
  if (first == nullptr) return 0;
  std::size_t count = 0;
  for (const MibNode* node = first; node != nullptr; node = NextInPreorder(node, first->parent)) {
    ++count;
  }
  return count;
}

}  // namespace cvd::mib
