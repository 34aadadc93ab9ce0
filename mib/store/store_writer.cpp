// Writes a store in the store file's byte layout.
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "mib/store/mib_error.h"
#include "mib/store/mib_tree.h"
#include "mib/store/store_codec.h"
#include "mib/store/store_layout.h"

namespace cvd::mib {
namespace {

// Thrown while the bytes are still held by the writer, so a refused store yields no partial
// output.
[[noreturn]] void Refuse(const std::string& what) {
  throw MibError(MP_GENERAL_ERROR, "cannot write the store: " + what);
}

class ByteWriter {
 public:
  void u16(std::uint16_t value) {
    bytes_.push_back(value & 0xff);
    bytes_.push_back(value >> 8);
  }
  void u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back((value >> shift) & 0xff);
  }
  // Overwrites four bytes that are already written, so `offset + 4` must not exceed size().
  void patchU32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = (value >> (8 * i)) & 0xff;
  }
  // The text and its terminating zero.
  void text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
  }
  // The text, zero-terminated and padded with zeros to `width` bytes.
  void fixedText(std::string_view text, std::size_t width) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    // The text must be shorter than `width`: an equal size leaves no terminating zero and a larger
    // one wraps the subtraction. Callers run CheckFixedText first. "public" in 260 bytes is
    // followed by 254 zeros.
    bytes_.insert(bytes_.end(), width - text.size(), 0);
  }
  std::size_t size() const { return bytes_.size(); }
  // Moves the buffer out, so the writer is finished after this call.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A text is written with a length that counts its terminating zero, so it may hold no zero
// itself and must leave room for it under `maxLength` (the largest length field value).
std::uint32_t TextLength(std::string_view text, std::uint32_t maxLength, const char* what) {
  if (text.find('\0') != std::string_view::npos) Refuse(std::string(what) + " holds a zero byte");
  // With a limit of 0xffff, a text of 65534 bytes passes and gets the length 65535; one byte more
  // is refused, as its length would no longer fit the field.
  if (text.size() >= maxLength) Refuse(std::string(what) + " is too long");
  return static_cast<std::uint32_t>(text.size() + 1);
}

void CheckFixedText(std::string_view text, std::size_t maxLength, const char* what) {
  // Called for its zero-byte check; the returned length is not needed, since a fixed field stores
  // none. Here `maxLength` is the longest text allowed, without its terminating zero.
  TextLength(text, std::numeric_limits<std::uint32_t>::max(), what);
  if (text.size() > maxLength) Refuse(std::string(what) + " is too long");
}

// Refuses a count above `max` instead of cutting it down, so callers may narrow the result to the
// width of the field whose maximum they passed.
template <typename Container>
std::uint32_t Count(const Container& items, std::uint32_t max, const char* what) {
  if (items.size() > max) Refuse(std::string("too many ") + what);
  return static_cast<std::uint32_t>(items.size());
}

constexpr std::uint32_t kU16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint32_t kU32 = std::numeric_limits<std::uint32_t>::max();

// Holds a reference to the store, which must stay alive and unchanged until write() returns. Each
// object writes once, as write() gives its buffer away.
class StoreWriter {
 public:
  explicit StoreWriter(const _MIB_LIST& store) : store_(store) {}

  std::vector<std::uint8_t> write() {
    out_.u32(layout::kVersion);
    // The header's second word, written as zero.
    out_.u32(0);
    out_.u32(layout::kMagic);
    out_.u32(layout::kSizeTableSize);
    for (std::uint16_t size : layout::kRecordSizes) out_.u16(size);

    // The count table comes before the nodes in the file, so the tree is walked once here just to
    // count them.
    std::size_t nodeCount = CountTreeNodes(store_.root.get());
    if (nodeCount > kU32) Refuse("too many nodes");
    out_.u32(Count(store_.communities, kU32, "communities"));
    out_.u32(Count(store_.modules, kU32, "modules"));
    out_.u32(Count(store_.textualConventions, kU32, "textual conventions"));
    out_.u32(static_cast<std::uint32_t>(nodeCount));
    out_.u32(Count(store_.traps, kU32, "traps"));

    // This order must match StoreReader::read: records carry no tag that tells their kind, so a
    // list out of place would be read as something else.
    for (const _MIB_COMMUNITY& community : store_.communities) writeCommunity(community);
    for (const _MIB_MODULE& module : store_.modules) writeModule(module);
    for (const _MIB_TEXT_CONV& convention : store_.textualConventions) writeConvention(convention);
    for (const _MIB_TRAP& trap : store_.traps) writeTrap(trap);
    writeNodes();
    return out_.take();
  }

 private:
  void writeCommunity(const _MIB_COMMUNITY& community) {
    CheckFixedText(community.name, kMaxCommunityName, "a community name");
    out_.u16(community.id);
    out_.fixedText(community.name, layout::kCommunityNameWidth);
  }

  void writeModule(const _MIB_MODULE& module) {
    CheckFixedText(module.name, kMaxModuleName, "a module name");
    CheckFixedText(module.oid, kMaxModuleOid, "a module OID");
    out_.u32(module.id);
    out_.fixedText(module.name, layout::kModuleNameWidth);
    out_.fixedText(module.oid, layout::kModuleOidWidth);
  }

  void writeEnums(const std::vector<_MIB_ENUM_VALUE>& enums) {
    for (const _MIB_ENUM_VALUE& value : enums) {
      out_.u32(value.value);
      out_.u16(TextLength(value.label, kU16, "an enumeration label"));
      // Fills the enumeration header up to its 8 bytes: 4 for the value, 2 for the length and 2
      // here.
      out_.u16(0);
      out_.text(value.label);
    }
  }

  void writeConvention(const _MIB_TEXT_CONV& convention) {
    // The header's fields take 4 + 2 + 2 + 4 = 12 bytes, the size announced for this record. A
    // field added here must be matched in kRecordSizes and in the reader.
    out_.u32(convention.moduleId);
    out_.u16(TextLength(convention.syntax, kU16, "a convention's syntax"));
    out_.u16(TextLength(convention.name, kU16, "a convention's name"));
    out_.u32(Count(convention.enums, kU32, "enumerations"));
    out_.text(convention.syntax);
    out_.text(convention.name);
    writeEnums(convention.enums);
  }

  void writeTrap(const _MIB_TRAP& trap) {
    // Seven 32-bit fields make up the 28-byte header; the lengths come first and the texts follow
    // in the same order.
    out_.u32(trap.number);
    out_.u32(TextLength(trap.description, kU32, "a trap description"));
    out_.u32(TextLength(trap.enterpriseName, kU32, "an enterprise name"));
    out_.u32(TextLength(trap.enterpriseOid, kU32, "an enterprise OID"));
    out_.u32(TextLength(trap.name, kU32, "a trap name"));
    out_.u32(Count(trap.variables, kU32, "trap variables"));
    out_.u32(Count(trap.modules, kU32, "trap modules"));
    out_.text(trap.description);
    out_.text(trap.enterpriseName);
    out_.text(trap.enterpriseOid);
    out_.text(trap.name);
    for (const std::string& variable : trap.variables) {
      out_.u32(TextLength(variable, kU32, "a trap variable"));
      out_.text(variable);
    }
    for (std::uint32_t moduleId : trap.modules) out_.u32(moduleId);
  }

  // Writes one node's header (with `total` left to patch) and its definitions and
  // enumerations; returns the offset of the header.
  std::size_t writeNode(const MibNode& node) {
    // The reader treats such a node as damage, so writing it would make a file that cannot be
    // loaded.
    if (node.definitions.empty()) {
      Refuse("the node " + node.name + " (arc " + std::to_string(node.subId) +
             ") has no definitions");
    }
    // Counts the linked children themselves; the node's `nextLevel` field is not consulted.
    std::uint32_t children = 0;
    for (const MibNode* child = node.firstChild.get(); child != nullptr;
         child = child->next.get()) {
      if (children == kU32) Refuse("too many children");
      ++children;
    }
    std::size_t headerAt = out_.size();
    out_.u32(node.subId);
    // The place of `total`, four bytes into the header. writeNodes patches it for nodes with
    // children; for a leaf this zero is already right.
    out_.u32(0);
    out_.u32(children);
    out_.u16(Count(node.definitions, kU16, "definitions of one node"));
    out_.u16(Count(node.enums, kU16, "enumerations of one node"));
    for (const _MIB_NODE_DEF& definition : node.definitions) {
      out_.u32(TextLength(definition.name, kU32, "a node name"));
      out_.u32(TextLength(definition.description, kU32, "a node description"));
      out_.u32(definition.moduleId);
      out_.u32(definition.attributes);
      out_.u32(definition.flag);
      out_.text(definition.name);
      out_.text(definition.description);
    }
    writeEnums(node.enums);
    return headerAt;
  }

  // Nodes in pre-order; each node's `total` is patched once its subtree is written.
  void writeNodes() {
    struct Open {
      const MibNode* node;
      std::size_t headerAt;
      std::uint32_t writtenBefore;
    };
    std::vector<Open> open;  // the ancestors of the next node to write
    std::uint32_t written = 0;
    const MibNode* node = store_.root.get();
    while (node != nullptr || !open.empty()) {
      if (node == nullptr) {
        // A copy, because pop_back destroys the element while it is still needed below.
        Open closed = open.back();
        open.pop_back();
        // `writtenBefore` already includes the node itself, so the difference is its descendants.
        // A first node with two leaves is pushed at 1 and closed at 3, giving 2.
        out_.patchU32(closed.headerAt + 4, written - closed.writtenBefore);
        node = closed.node->next.get();
        continue;
      }
      std::size_t headerAt = writeNode(*node);
      ++written;
      if (node->firstChild) {
        // Only nodes with children are pushed. When the child list runs out, the walk returns here
        // through the stack and goes on with the node's next sibling.
        open.push_back({node, headerAt, written});
        node = node->firstChild.get();
      } else {
        node = node->next.get();
      }
    }
  }

  const _MIB_LIST& store_;
  ByteWriter out_;
};

}  // namespace

// The result depends on the store alone, and a store that the format cannot hold ends in a
// MibError and no bytes.
std::vector<std::uint8_t> SerializeStore(const _MIB_LIST& store) {
  return StoreWriter(store).write();
}

}  // namespace cvd::mib
