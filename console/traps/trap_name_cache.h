// The trap-name cache: per (enterprise OID, specific number), the names and the description
// that a database search found once, so that a live trap costs one search per new pair. It
// holds names only: a trap's severity and filtered flag depend on its source and bindings as
// well and are computed for every trap.
//
// Walks meet the newest node first; the cache only grows until it is cleared.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvd::traps {

// One node of the cache.
struct TrapNames {
  std::string EnterpriseOid{};   // as StripOidSuffix gives it
  std::int32_t RequestType = 0;  // the specific trap number
  std::string EnterpriseName{};
  std::string SpecificTrapName{};
  std::string TrapDescription{};

  bool operator==(const TrapNames&) const = default;
};

class TrapNameCache {
 public:
  // The newest node of (oid, number), compared exactly; nullptr when there is none.
  const TrapNames* find(std::string_view oid, std::int32_t number) const;
  // Puts the node in front of every other.
  void add(TrapNames node);
  void clear();

  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }

  // The first node, newest first, for which pred holds; nullptr when there is none.
  template <class Pred>
  const TrapNames* findIf(Pred pred) const {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
      if (pred(*it)) return &*it;
    }
    return nullptr;
  }

 private:
  std::vector<TrapNames> nodes_;  // oldest first
  // Index of the newest node of each pair in nodes_.
  std::map<std::pair<std::string, std::int32_t>, std::size_t, std::less<>> newest_;
};

}  // namespace cvd::traps
