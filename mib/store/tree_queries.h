// Finding nodes of the OID tree by dotted OID or by name, and a node's dotted OID.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mib/store/mib_records.h"

namespace cvd::mib {

// The node whose OID is `oidText` (decimal arcs joined by dots), searched from `first` (the
// first node of a level, normally the store's root) and its following siblings downwards.
// Every arc must match down to the node; a final ".0" (an instance suffix) or a final "." is
// ignored, but no other suffix is. An arc matches only when it is written exactly as a signed
// 32-bit number prints ("06", "+6", "" and values above 2147483647 never match; "-1" matches
// the arc 4294967295). Nullptr when there is no such node.
MibNode* FindNodeGivenOid(std::string_view oidText, MibNode* first);

// The first node, in pre-order from `first` and its following siblings, that has a
// definition named exactly `name` (case included); a node is preferred to its descendants.
MibNode* FindNodeGivenName(std::string_view name, MibNode* first);

// The node whose OID is exactly `arcs`, searched from `first` and its following siblings
// downwards; no arc is taken for an instance suffix. Nullptr when there is none.
MibNode* FindNodeGivenArcs(std::span<const std::uint32_t> arcs, MibNode* first);

// The first node, in pre-order from `first` and its following siblings, that has a
// definition of module `moduleId` named exactly `name`; a node is preferred to its descendants.
MibNode* FindNodeInModule(std::string_view name, std::uint32_t moduleId, MibNode* first);

// The node's dotted OID, each arc printed as a signed 32-bit number.
std::string ConstructOid(const MibNode& node);

}  // namespace cvd::mib
