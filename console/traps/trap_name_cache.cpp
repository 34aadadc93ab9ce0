/*
 * Stores name nodes in a growing vector, with a map from each pair to the index of its newest
 * node.
 */
#include "console/traps/trap_name_cache.h"

namespace cvd::traps {

// The pointer is good only until the next add() or clear(), which may move or destroy the nodes.
const TrapNames* TrapNameCache::find(std::string_view oid, std::int32_t number) const {
  auto it = newest_.find(std::pair<std::string, std::int32_t>(oid, number));
  return it == newest_.end() ? nullptr : &nodes_[it->second];
}

void TrapNameCache::add(TrapNames node) {
  // The size before the push is the new node's index, and the key must be read before the node is
  // moved from.
  newest_[{node.EnterpriseOid, node.RequestType}] = nodes_.size();
  nodes_.push_back(std::move(node));
}

void TrapNameCache::clear() {
  nodes_.clear();
  newest_.clear();
}

}  // namespace cvd::traps
