#include "mib/store/module_removal.h"

#include <algorithm>
#include <vector>

#include "mib/store/mib_tree.h"

namespace cvd::mib {
namespace {

// What becomes of one node once its children are done. True when the node is to be removed.
bool RemoveDefinition(MibNode& node, std::uint32_t moduleId) {
  auto& definitions = node.definitions;
  auto found = std::find_if(definitions.begin(), definitions.end(),
                            [&](const _MIB_NODE_DEF& d) { return d.moduleId == moduleId; });
  if (found == definitions.end()) return false;
  if (definitions.size() > 1) {
    bool shown = found == definitions.begin();
    definitions.erase(found);
    if (shown) ShowDefinition(node, definitions.front());
    return false;
  }
  const MibNode* child = node.firstChild.get();
  if (child == nullptr) return true;
  // Other modules' nodes hang below this one. Every remaining child has a definition: it had
  // one of another module, or it was kept by this same rule.
  if (!child->definitions.empty()) found->moduleId = child->definitions.front().moduleId;
  return false;
}

}  // namespace

void RemoveModuleDefinitions(std::uint32_t moduleId, MibNodeLink& first) {
  if (!first) return;
  // The sibling lists of the level and of every node below it, each list after the list that
  // holds its parent; worked through backwards, a node is handled after all its descendants.
  std::vector<MibNodeLink*> lists{&first};
  ForEachInPreorder(first.get(), [&](MibNode& node) {
    if (node.firstChild) lists.push_back(&node.firstChild);
  });
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
    MibNodeLink* link = *it;
    while (*link) {
      if (RemoveDefinition(**link, moduleId)) {
        *link = std::move((*link)->next);
      } else {
        link = &(*link)->next;
      }
    }
  }
}

}  // namespace cvd::mib
