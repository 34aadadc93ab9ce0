// Finds the node that a module's definition names, for the lines of one compile that name
// objects ("%ev", symbolic OIDs, trap enterprises), without walking the whole tree for each:
// a store that already holds large modules made every enumerated value a full walk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "mib/store/mib_records.h"

namespace cvd::mib {

class SymbolIndex {
 public:
  // The node that FindNodeInModule(name, moduleId, root) finds. A module's names are gathered
  // from the tree when it is first asked for; from then on every definition added or renamed
  // in the tree must be told through Defined. Nodes must not be removed while the index is in
  // use.
  MibNode* Find(std::string_view name, std::uint32_t moduleId, MibNode* root);

  // `node` has a definition of `moduleId` named `name`, which was named `oldName` before
  // (empty for a new definition).
  void Defined(MibNode& node, std::uint32_t moduleId, std::string_view oldName,
               std::string_view name);

 private:
  // Most names name one node. A name that a module gives to several nodes is only marked: the
  // tree's own order then decides, as it always has.
  struct Entry {
    MibNode* node = nullptr;
    bool several = false;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  using Names = std::unordered_map<std::string, Entry, NameHash, std::equal_to<>>;

  Names& Gather(std::uint32_t moduleId, MibNode* root);
  static void Add(Names& names, std::string_view name, MibNode& node);

  std::unordered_map<std::uint32_t, Names> modules_;
};

}  // namespace cvd::mib
