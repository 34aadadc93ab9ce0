/*
 * Formats store records as lines of text without changing the store. WriteModuleNodes walks the
 * tree and picks definitions by module id, and ModuleNodeLine lays each one out in columns,
 * turning the attribute codes into words through the small name functions. WriteTraps writes its
 * fields unpadded, separated by blanks.
 */
#include "mib/flat/module_dump.h"

#include <cstdint>
#include <string_view>

#include "mib/store/mib_tree.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib {
namespace {

// Text longer than the width is kept whole and pushes the later columns right. The test also keeps
// the unsigned difference from wrapping. "integer" at width 15 gets 8 blanks.
void Pad(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  if (text.size() < width) line.append(width - text.size(), ' ');
}

// Null means that the syntax has no type word; ModuleNodeLine then shows the node's kind instead.
const char* TypeName(std::uint8_t syntax) {
  switch (syntax) {
    case kSyntaxInteger:
    case kSyntaxNetworkAddress:
      return "integer";
    case kSyntaxBitString:
      return "bitstring";
    case kSyntaxBits:
      return "bits";
    case kSyntaxString:
      return "octetstring";
    case kSyntaxNull:
      return "null";
    case kSyntaxIpAddress:
      return "ipaddress";
    case kSyntaxCounter:
      return "counter";
    case kSyntaxGauge:
      return "gauge";
    case kSyntaxTimeTicks:
      return "timeticks";
    case kSyntaxUInteger32:
      return "uinteger32";
    case kSyntaxOpaque:
      return "opaque";
    case kSyntaxNsapAddress:
      return "nsapaddress";
    case kSyntaxCounter64:
      return "counter64";
    default:
      return nullptr;
  }
}

// The leading blank is part of each word because ModuleNodeLine puts no separator before a kind.
const char* KindName(std::uint8_t kind) {
  switch (kind) {
    case kKindTable:
      return " table";
    case kKindRow:
      return " row";
    default:
      return " objectid";
  }
}

// Unknown codes give a visible word, not an empty one, so a reader that splits the line at blanks
// still finds this field.
const char* AccessName(std::uint8_t access) {
  switch (access) {
    case kAccessNotAccessible:
      return "not-accessible";
    case kAccessForNotify:
      return "accessible-notify";
    case kAccessReadOnly:
      return "read-only";
    case kAccessReadWrite:
      return "read-write";
    case kAccessReadCreate:
      return "read-create";
    case kAccessWriteOnly:
      return "write-only";
    default:
      return "-none-";
  }
}

const char* StatusName(std::uint8_t status) {
  switch (status) {
    case kStatusMandatory:
      return "mandatory";
    case kStatusCurrent:
      return "current";
    case kStatusDeprecated:
      return "deprecated";
    case kStatusObsolete:
      return "obsolete";
    default:
      return "-none-";
  }
}

// Sub-identifiers print as signed 32-bit numbers, as in every dotted OID of the store.
std::string SubIdText(std::uint32_t subId) {
  // The sub-identifier 4294967295 prints as "-1".
  return std::to_string(static_cast<std::int32_t>(subId));
}

}  // namespace

std::string ModuleNodeLine(const MibNode& node, const _MIB_NODE_DEF& definition) {
  std::string line;
  Pad(line, definition.name, 20);
  line += "  ";
  // A node with sub-identifier 3 below "system" shows "system.3"; a top-level node has no parent
  // and shows its number alone.
  Pad(line,
      node.parent != nullptr ? node.parent->name + "." + SubIdText(node.subId)
                             : SubIdText(node.subId),
      20);
  if (const char* type = TypeName(AttributeSyntax(definition.attributes))) {
    line += ' ';
    Pad(line, type, 15);
  } else {
    // The kind is read from the node, while syntax, access and status come from this module's own
    // definition.
    Pad(line, KindName(AttributeKind(node.attributes)), 15);
  }
  line += ' ';
  Pad(line, AccessName(AttributeAccess(definition.attributes)), 20);
  line += ' ';
  Pad(line, StatusName(AttributeStatus(definition.attributes)), 11);
  // When no field overflows, the description starts after 91 characters, or after 90 when a kind
  // is shown.
  line += definition.description;
  line += '\n';
  return line;
}

void WriteModuleNodes(std::ostream& out, const _MIB_LIST& store, const _MIB_MODULE& module) {
  MibNode* start = FindNodeGivenOid(std::string_view(module.oid).substr(0, module.oid.find('.')),
                                    store.root.get());
  if (start == nullptr) start = store.root.get();
  ForEachInPreorder(start, [&](const MibNode& node) {
    // One node can carry definitions of several modules, so each is checked by its module id.
    for (const _MIB_NODE_DEF& definition : node.definitions) {
      if (definition.moduleId == module.id) out << ModuleNodeLine(node, definition);
    }
  });
}

void WriteTraps(std::ostream& out, const _MIB_LIST& store) {
  for (const _MIB_TRAP& trap : store.traps) {
    out << trap.name << ' ' << trap.enterpriseName << ' ' << trap.enterpriseOid << " (";
    // A trap without variables still gets its parentheses, as "()".
    for (std::size_t i = 0; i < trap.variables.size(); ++i) {
      if (i > 0) out << ", ";
      out << trap.variables[i];
    }
    out << ") " << trap.description << " \n";
  }
}

}  // namespace cvd::mib
