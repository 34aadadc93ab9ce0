// The two node searches of the MIB compiler window, each a walk over the OID tree that goes
// on from where the previous call stopped: by OID arc, one arc per call, and by identifier.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "mib/store/mib_records.h"

namespace cvd::mib {

// A node found: the name of the module of the definition reported, and the node's name.
struct NodeReport {
  std::string module;
  std::string node;
};

class NodeSearch {
 public:
  // Forgets every position. Whatever may free or reorder nodes or definitions (a load, a
  // compile, a removal) calls it, so that no search goes on from a node that is gone.
  void Reset();

  // One arc of an OID. `below` false: the search starts at the store's first top-level node;
  // true: at the first child of the node found last (none: not found). The walk goes along
  // that level only, from sibling to sibling, so an arc is never matched by a node of a
  // deeper level. The arc text is read as a whole number (leading
  // blanks, a sign, digits; at most 255 characters); exactly "0" is found at once with no
  // node reported, any other text reading 0 (or beyond 32 bits) is not found.
  // found = false without a store.
  struct ArcResult {
    bool found = false;
    std::optional<NodeReport> report;
  };
  ArcResult FindOid(const _MIB_LIST* store, std::string_view arcText, bool below);

  // The next node whose name equals `text` (or contains it, when `partial`), ignoring ASCII
  // case, in pre-order; a node with several definitions is reported once per definition.
  // `restart` (or no search yet) starts at the store's first top-level node; past the last
  // node nothing is found until a restart.
  std::optional<NodeReport> FindId(const _MIB_LIST* store, std::string_view text, bool restart,
                                   bool partial);

 private:
  enum class Walk { kNone, kUnderWay, kEnded };

  const MibNode* level_ = nullptr;  // FindOid's node found last
  Walk walk_ = Walk::kNone;         // FindId's walk
  const MibNode* node_ = nullptr;   // FindId's node reported last
  std::size_t definition_ = 0;      // and the index of its definition reported last
};

}  // namespace cvd::mib
