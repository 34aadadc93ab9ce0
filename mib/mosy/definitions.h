// The definitions file that mosy writes and the MIB store's compiler reads: one keyword line
// per definition ("%mib", "%imports", "%textconv", "%es", "%node", "%module", "%table",
// "%row", "%leaf", "%ev", "%trap", "%trvar"), OIDs in numeric form.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace cvd::mosy {

// The compiler reads a line into a 511-byte buffer, a word into 257 bytes and keeps at most
// 259 characters of a description; lines and words written here stay inside those bounds.
inline constexpr std::size_t kMaxLineLength = 509;  // without the line feed
inline constexpr std::size_t kMaxWordLength = 256;
inline constexpr std::size_t kMaxDescriptionLength = 259;

struct NamedNumber {
  std::string label;
  std::int64_t value = 0;
};

enum class ObjectKind { Node, Module, Table, Row, Leaf };

// One node of the OID tree as a "%node"/"%module"/"%table"/"%row"/"%leaf" line, with the
// "%ev" lines of its named numbers.
struct DefObject {
  ObjectKind kind = ObjectKind::Node;
  std::string name;
  std::vector<std::uint32_t> oid;
  std::string syntax;  // table, row and leaf only: a word the compiler's syntax table maps
  std::string access;
  std::string status;
  std::string description;
  std::vector<NamedNumber> enums;
};

struct DefConvention {
  std::string name;
  std::string syntax;
  std::vector<NamedNumber> enums;
};

struct DefTrap {
  std::string name;
  std::vector<std::uint32_t> enterprise;
  std::uint32_t number = 0;
  std::string description;
  std::vector<std::string> variables;
};

struct DefImport {
  std::string symbol;
  std::string module;
};

struct DefModule {
  std::string name;
  std::vector<DefImport> imports;
  std::vector<DefConvention> conventions;
  std::vector<DefObject> objects;  // parents before their children
  std::vector<DefTrap> traps;
};

std::string OidText(const std::vector<std::uint32_t>& oid);

// A description as one line the compiler takes whole: line breaks and tabs become blanks,
// blank runs shrink to one, runs of "-" shrink to one "-" (the compiler ends a description at
// "--"), and the text is cut to `limit` bytes without splitting a UTF-8 sequence.
std::string OneLineDescription(const std::string& text, std::size_t limit = kMaxDescriptionLength);

// Writes the whole definitions file. A line that cannot be written within the bounds above
// (a word over 256 characters) is left out and reported through `skipped`.
void WriteDefinitions(const DefModule& module, std::ostream& out,
                      std::vector<std::string>& skipped);

}  // namespace cvd::mosy
