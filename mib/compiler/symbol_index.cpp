/*
 * Maps names to nodes for each module, filled by one tree walk on the module's first lookup and
 * kept current through Defined. Find answers from the map unless a name is marked as shared by
 * several nodes, when it searches the tree.
 */
#include "mib/compiler/symbol_index.h"

#include "mib/store/mib_tree.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib {

void SymbolIndex::Add(Names& names, std::string_view name, MibNode& node) {
  auto found = names.find(name);
  if (found == names.end()) {
    names.emplace(std::string(name), Entry{&node, false});
  } else if (found->second.node != &node) {
    found->second.several = true;
  }
}

SymbolIndex::Names& SymbolIndex::Gather(std::uint32_t moduleId, MibNode* root) {
  Names& names = modules_[moduleId];
  ForEachInPreorder(root, [&](MibNode& node) {
    for (const _MIB_NODE_DEF& definition : node.definitions) {
      if (definition.moduleId == moduleId) Add(names, definition.name, node);
    }
  });
  return names;
}

MibNode* SymbolIndex::Find(std::string_view name, std::uint32_t moduleId, MibNode* root) {
  auto module = modules_.find(moduleId);
  Names& names = module != modules_.end() ? module->second : Gather(moduleId, root);
  auto found = names.find(name);
  if (found == names.end()) return nullptr;
  if (found->second.several) return FindNodeInModule(name, moduleId, root);
  return found->second.node;
}

void SymbolIndex::Defined(MibNode& node, std::uint32_t moduleId, std::string_view oldName,
                          std::string_view name) {
  auto module = modules_.find(moduleId);
  // A module not yet gathered needs no update: its later walk will read the new name from the
  // tree.
  if (module == modules_.end() || oldName == name) return;
  Names& names = module->second;
  if (!oldName.empty()) {
    auto old = names.find(oldName);
    // A shared name keeps its mark even when one of its nodes is renamed, which costs a tree
    // search but cannot give a wrong node.
    if (old != names.end() && !old->second.several && old->second.node == &node) names.erase(old);
  }
  Add(names, name, node);
}

}  // namespace cvd::mib
