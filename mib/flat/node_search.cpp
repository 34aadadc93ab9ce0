/*
 * Looks up nodes in a MIB store's tree through two independent searches that keep their place
 * between calls. FindOid resolves an OID arc by arc, leaving level_ on the matched node so that
 * the next call can go down to its children. FindId walks the tree in pre-order and steps through
 * a node's definitions before moving on, with walk_, node_ and definition_ holding its place. Both
 * keep raw pointers into the store, so Reset has to run before nodes are freed.
 */
#include "mib/flat/node_search.h"

#include <algorithm>
#include <cstdint>

#include "mib/store/mib_tree.h"

namespace cvd::mib {
namespace {

constexpr std::size_t kMaxArcText = 255;

// The arc text read as a whole number, as the window has always passed it: leading blanks,
// an optional sign, the digits; the rest is ignored. Nothing for a value beyond 32 bits.
std::optional<std::uint32_t> ArcValue(std::string_view text) {
  text = text.substr(0, kMaxArcText);
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Tested after each digit, so a long run of digits cannot overflow the 64-bit value.
    // 2147483648 still passes here because "-2147483648" is in range; without the minus sign the
    // test after the loop rejects it.
    if (value > INT32_MAX + std::int64_t{1}) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  // A negative arc wraps to its unsigned form: "-1" becomes 4294967295.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, LowerAscii, LowerAscii);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return part.empty() ||
         std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           return LowerAscii(a) == LowerAscii(b);
         }) != text.end();
}

std::string ModuleName(const _MIB_LIST& store, std::uint32_t moduleId) {
  for (const _MIB_MODULE& module : store.modules) {
    if (module.id == moduleId) return module.name;
  }
  return "";  // definitions of a module whose record is gone
}

// A node without definitions still gets a report, with an empty module name.
NodeReport Report(const _MIB_LIST& store, const MibNode& node, std::size_t definition) {
  return {definition < node.definitions.size()
              ? ModuleName(store, node.definitions[definition].moduleId)
              : "",
          node.name};
}

}  // namespace

void NodeSearch::Reset() {
  level_ = nullptr;
  walk_ = Walk::kNone;
  node_ = nullptr;
  definition_ = 0;
}

NodeSearch::ArcResult NodeSearch::FindOid(const _MIB_LIST* store, std::string_view arcText,
                                          bool below) {
  if (store == nullptr) return {};
  if (!below) level_ = store->root.get();
  // With `below` true, level_ is not moved here, so the next arc is looked for under the same
  // node.
  if (arcText == "0") return {.found = true, .report = std::nullopt};
  std::optional<std::uint32_t> value = ArcValue(arcText);
  if (!value || *value == 0) return {};

  level_ = below ? (level_ != nullptr ? level_->firstChild.get() : nullptr) : store->root.get();
  // If no sibling matches, level_ ends up null, and calls with `below` find nothing until a search
  // starts from the top again.
  while (level_ != nullptr) {
    if (level_->subId == *value) return {.found = true, .report = Report(*store, *level_, 0)};
    // Only the level being walked: an arc never matches a node further down.
    level_ = level_->next.get();
  }
  return {};
}

std::optional<NodeReport> NodeSearch::FindId(const _MIB_LIST* store, std::string_view text,
                                             bool restart, bool partial) {
  if (store == nullptr) return std::nullopt;
  // The remaining definitions of the node reported last come first; its name is not compared with
  // `text` again.
  if (!restart && walk_ == Walk::kUnderWay && definition_ + 1 < node_->definitions.size()) {
    ++definition_;
    return Report(*store, *node_, definition_);
  }
  const MibNode* node = nullptr;
  if (restart || walk_ == Walk::kNone) {
    node = store->root.get();
  } else if (walk_ == Walk::kUnderWay) {
    node = NextInPreorder(node_, nullptr);
  }
  for (; node != nullptr; node = NextInPreorder(node, nullptr)) {
    if (partial ? ContainsIgnoringCase(node->name, text) : EqualIgnoringCase(node->name, text)) {
      walk_ = Walk::kUnderWay;
      node_ = node;
      definition_ = 0;
      return Report(*store, *node, 0);
    }
  }
  // kEnded stops a further call without `restart` from beginning at the top, as kNone would.
  walk_ = Walk::kEnded;
  node_ = nullptr;
  return std::nullopt;
}

}  // namespace cvd::mib
