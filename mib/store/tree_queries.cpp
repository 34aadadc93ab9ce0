/*
 * Looks nodes up in the OID tree by walking its links, and builds a node's OID back from them. The
 * two OID searches go level by level: they scan the siblings for an arc, then go down to the first
 * child of the match. The two name searches share one pre-order scan and differ only in the test
 * they hand to it.
 */
#include "mib/store/tree_queries.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "mib/store/mib_tree.h"

namespace cvd::mib {
namespace {

// The arc's value, when the text is exactly how that value prints as a signed 32-bit number.
std::optional<std::uint32_t> ParseArc(std::string_view text) {
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops at the first character that is no digit, so "1x" gives 1 with `end` before the
  // "x"; a value out of range sets `error`.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  char printed[16];
  auto [printedEnd, printError] = std::to_chars(printed, printed + sizeof printed, value);
  // Printing the value back rejects other spellings of it: "06" parses to 6, which prints as "6",
  // and "-0" prints as "0".
  if (printError != std::errc() || std::string_view(printed, printedEnd - printed) != text) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The first node in pre-order from `first` and its following siblings with a definition that
// `matches`. Pre-order visits a node before its descendants, so a node wins over them.
template <typename Matches>
MibNode* FindFirstDefinition(MibNode* first, Matches&& matches) {
  // The walk is bounded by the parent of `first`, so it ends with that level instead of climbing
  // to nodes above it.
  const MibNode* levelParent = first != nullptr ? first->parent : nullptr;
  for (MibNode* node = first; node != nullptr; node = NextInPreorder(node, levelParent)) {
    for (const _MIB_NODE_DEF& definition : node->definitions) {
      if (matches(definition)) return node;
    }
  }
  return nullptr;
}

}  // namespace

MibNode* FindNodeGivenOid(std::string_view oidText, MibNode* first) {
  if (first == nullptr || oidText.empty()) return nullptr;
  MibNode* level = first;
  for (;;) {
    std::size_t dot = oidText.find('.');
    std::optional<std::uint32_t> arc = ParseArc(oidText.substr(0, dot));
    if (!arc) return nullptr;
    MibNode* node = level;
    while (node != nullptr && node->subId != *arc) node = node->next.get();
    if (node == nullptr || dot == std::string_view::npos) return node;
    std::string_view rest = oidText.substr(dot + 1);
    // Tested before going down, so a last "0" stops here even when the node has a child with arc
    // 0. Only "0.0" reaches that child, whose own suffix then ends the search.
    if (rest.empty() || rest == "0") return node;
    level = node->firstChild.get();
    if (level == nullptr) return nullptr;
    oidText = rest;
  }
}

MibNode* FindNodeGivenArcs(std::span<const std::uint32_t> arcs, MibNode* first) {
  if (arcs.empty()) return nullptr;
  MibNode* level = first;
  // The loop needs no bound of its own: it returns at the last arc at the latest, and the check
  // above makes sure that arcs[0] exists.
  for (std::size_t i = 0;; ++i) {
    MibNode* node = level;
    while (node != nullptr && node->subId != arcs[i]) node = node->next.get();
    if (node == nullptr || i + 1 == arcs.size()) return node;
    level = node->firstChild.get();
  }
}

MibNode* FindNodeGivenName(std::string_view name, MibNode* first) {
  return FindFirstDefinition(first, [&](const _MIB_NODE_DEF& d) { return d.name == name; });
}

// Both conditions must hold for one definition: on a node that two modules define, the name from
// one and the id of the other do not match.
MibNode* FindNodeInModule(std::string_view name, std::uint32_t moduleId, MibNode* first) {
  return FindFirstDefinition(
      first, [&](const _MIB_NODE_DEF& d) { return d.moduleId == moduleId && d.name == name; });
}

std::string ConstructOid(const MibNode& node) {
  std::vector<const MibNode*> path;
  for (const MibNode* at = &node; at != nullptr; at = at->parent) path.push_back(at);
  std::string oid;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!oid.empty()) oid += '.';
    oid += std::to_string(static_cast<std::int32_t>((*it)->subId));
  }
  return oid;
}

}  // namespace cvd::mib
