// The records of a compiled MIB store: the modules, one OID tree with a definition per module
// for each node, the textual conventions, the traps and the communities. The receiver and the
// MIB compiler window's interface read these records directly, so this header is the one
// place that defines them.
//
// Orders that the store file and its readers rely on: communities, modules and textual
// conventions in the order they were added; siblings in the order they were added; a node's
// definitions newest first; traps newest first; a trap's module ids newest first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One community name. A compiled store starts with id 1, "public".
struct _MIB_COMMUNITY {
  std::uint16_t id = 0;
  std::string name;  // at most 259 characters
};

struct _MIB_MODULE {
  std::uint32_t id = 0;  // ids start at 1; a new module takes the last module's id + 1
  std::string name;      // at most 67 characters
  std::string oid;       // registration OID as dotted text, at most 259 characters; may be empty
};

// One enumerated value of an INTEGER object or of a textual convention.
struct _MIB_ENUM_VALUE {
  std::uint32_t value = 0;
  std::string label;
};

struct _MIB_TEXT_CONV {
  std::uint32_t moduleId = 0;
  std::string syntax;  // the base syntax or another convention's name
  std::string name;
  std::vector<_MIB_ENUM_VALUE> enums;
};

// What one module says about a node.
struct _MIB_NODE_DEF {
  std::uint32_t moduleId = 0;
  std::uint32_t attributes = 0;  // kind, access, status, syntax: see cvd::mib::MakeAttributes
  std::uint16_t flag = 1;
  std::string name;
  std::string description;
};

// One node of the OID tree. A node's OID is its ancestors' subIds and its own, joined by dots.
struct _MASTER_MIB_NODE_TREE {
  std::uint32_t subId = 0;      // the node's last arc
  std::uint32_t total = 0;      // number of nodes below it (all descendants)
  std::uint32_t nextLevel = 0;  // number of its children
  // What the node shows: taken from one of its definitions.
  std::string name;
  std::string description;
  std::uint32_t attributes = 0;
  std::uint16_t flag = 1;
  std::vector<_MIB_ENUM_VALUE> enums;           // enumerated values of an INTEGER object
  std::vector<_MIB_NODE_DEF> definitions;       // newest first
  std::unique_ptr<_MASTER_MIB_NODE_TREE> next;  // next sibling
  _MASTER_MIB_NODE_TREE* parent = nullptr;      // none at top level
  std::unique_ptr<_MASTER_MIB_NODE_TREE> firstChild;

  _MASTER_MIB_NODE_TREE() = default;
  _MASTER_MIB_NODE_TREE(const _MASTER_MIB_NODE_TREE&) = delete;
  _MASTER_MIB_NODE_TREE& operator=(const _MASTER_MIB_NODE_TREE&) = delete;
  // Frees the siblings after this node and every subtree without recursion, so that neither a
  // long sibling list nor a deep tree can exhaust the stack.
  ~_MASTER_MIB_NODE_TREE() {
    std::unique_ptr<_MASTER_MIB_NODE_TREE> pending = std::move(firstChild);
    if (next) {
      if (!pending) {
        pending = std::move(next);
      } else {
        _MASTER_MIB_NODE_TREE* tail = pending.get();
        while (tail->next) tail = tail->next.get();
        tail->next = std::move(next);
      }
    }
    // Each node's children are spliced in front of its siblings before it is freed, so every
    // node is freed with no links left.
    while (pending) {
      if (pending->firstChild) {
        std::unique_ptr<_MASTER_MIB_NODE_TREE> children = std::move(pending->firstChild);
        _MASTER_MIB_NODE_TREE* tail = children.get();
        while (tail->next) tail = tail->next.get();
        tail->next = std::move(pending->next);
        pending->next = std::move(children);
      }
      pending = std::move(pending->next);
    }
  }
};

// One trap definition.
struct _MIB_TRAP {
  std::string name;
  std::string enterpriseName;  // the enterprise's node name
  std::string enterpriseOid;   // dotted text
  std::uint32_t number = 0;    // specific-trap number
  std::string description;
  std::vector<std::string> variables;  // in definition order
  std::vector<std::uint32_t> modules;  // ids of the modules that define the trap, newest first
};

// One store.
struct _MIB_LIST {
  std::vector<_MIB_COMMUNITY> communities;
  std::vector<_MIB_MODULE> modules;
  std::vector<_MIB_TEXT_CONV> textualConventions;
  std::unique_ptr<_MASTER_MIB_NODE_TREE> root;  // first top-level node; the others are its siblings
  std::vector<_MIB_TRAP> traps;                 // newest first
};

namespace cvd::mib {

using MibNode = _MASTER_MIB_NODE_TREE;
// The link that owns a node: the store's root, a node's firstChild or a node's next.
using MibNodeLink = std::unique_ptr<_MASTER_MIB_NODE_TREE>;

// The four bytes of `attributes`.
enum MibKind : std::uint8_t {
  kKindScalar = 1,
  kKindTable = 2,
  kKindRow = 3,
  kKindColumn = 4,  // an object whose parent is a row
  kKindNode = 5,    // a plain node (a registration point)
};

enum MibAccess : std::uint8_t {
  kAccessNone = 0,  // no access word given
  kAccessNotAccessible = 1,
  kAccessForNotify = 2,
  kAccessReadOnly = 3,
  kAccessReadWrite = 4,
  kAccessReadCreate = 5,
  kAccessWriteOnly = 6,
  kAccessOther = 7,
};

enum MibStatus : std::uint8_t {
  kStatusNotSet = 0,
  kStatusMandatory = 1,  // any word but the three below, the empty word included
  kStatusCurrent = 2,
  kStatusDeprecated = 3,
  kStatusObsolete = 4,
};

enum MibSyntax : std::uint8_t {
  kSyntaxUnknown = 0,
  kSyntaxInteger = 1,
  kSyntaxBitString = 2,
  kSyntaxBits = 3,
  kSyntaxString = 4,
  kSyntaxNull = 5,
  kSyntaxObjectId = 6,  // also a plain node, which has no syntax word
  kSyntaxIpAddress = 7,
  kSyntaxCounter = 8,
  kSyntaxGauge = 9,
  kSyntaxTimeTicks = 10,
  kSyntaxUInteger32 = 11,
  kSyntaxOpaque = 12,
  kSyntaxNsapAddress = 13,
  kSyntaxCounter64 = 14,
  kSyntaxNetworkAddress = 15,
  kSyntaxAggregate = 16,
};

constexpr std::uint32_t MakeAttributes(std::uint8_t kind, std::uint8_t access, std::uint8_t status,
                                       std::uint8_t syntax) {
  return std::uint32_t{kind} | std::uint32_t{access} << 8 | std::uint32_t{status} << 16 |
         std::uint32_t{syntax} << 24;
}
constexpr std::uint8_t AttributeKind(std::uint32_t attributes) { return attributes & 0xff; }
constexpr std::uint8_t AttributeAccess(std::uint32_t attributes) {
  return (attributes >> 8) & 0xff;
}
constexpr std::uint8_t AttributeStatus(std::uint32_t attributes) {
  return (attributes >> 16) & 0xff;
}
constexpr std::uint8_t AttributeSyntax(std::uint32_t attributes) { return attributes >> 24; }

// The store limits of the fixed-size fields of the store file (characters, without the
// terminating zero).
inline constexpr std::size_t kMaxCommunityName = 259;
inline constexpr std::size_t kMaxModuleName = 67;
inline constexpr std::size_t kMaxModuleOid = 259;

}  // namespace cvd::mib
