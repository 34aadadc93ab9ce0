/*
 * Turns a module held in memory into the text lines of a definitions file. WriteDefinitions sends
 * the module's name, imports, conventions, objects and traps to the stream in that order, and
 * lines that belong to a definition, such as named numbers or trap variables, follow right after
 * it. Entries whose words fail WordsFit are left out and noted in `skipped`, and writing goes on
 * with the next one.
 */
#include "mib/mosy/definitions.h"

#include <initializer_list>

namespace cvd::mosy {
namespace {

const char* KeywordOf(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Node:
      return "%node";
    case ObjectKind::Module:
      return "%module";
    case ObjectKind::Table:
      return "%table";
    case ObjectKind::Row:
      return "%row";
    case ObjectKind::Leaf:
      return "%leaf";
  }
  return "%node";
}

bool WordsFit(std::initializer_list<const std::string*> words) {
  for (const std::string* w : words) {
    // Blanks separate the fields of a line, so an empty word would make the words after it read as
    // the wrong fields.
    if (w->empty() || w->size() > kMaxWordLength) return false;
  }
  return true;
}

// Appends " --" and as much of the description as the line has room for.
std::string WithDescription(std::string line, const std::string& description) {
  line += " --";
  // The marker counts toward the line: 500 characters grow to 503 and leave room for 6 more. The
  // description gets the smaller of this room and its own limit.
  std::size_t room = line.size() < kMaxLineLength ? kMaxLineLength - line.size() : 0;
  line += OneLineDescription(description, std::min(room, kMaxDescriptionLength));
  return line;
}

void WriteLine(std::ostream& out, const std::string& line) { out << line << '\n'; }

void WriteNamedNumbers(std::ostream& out, const char* keyword, const std::string& owner,
                       const std::vector<NamedNumber>& numbers, std::vector<std::string>& skipped) {
  for (const NamedNumber& n : numbers) {
    std::string value = std::to_string(n.value);
    // Drops a single label; the owner's other numbers are still tried.
    if (!WordsFit({&owner, &n.label})) {
      skipped.push_back(std::string(keyword) + " " + owner + " " + n.label);
      continue;
    }
    WriteLine(out, std::string(keyword) + " " + owner + " " + n.label + " " + value);
  }
}

void WriteObject(std::ostream& out, const DefObject& object, std::vector<std::string>& skipped) {
  std::string oid = OidText(object.oid);
  // An object without arcs has an empty OID text and is skipped here too.
  if (!WordsFit({&object.name, &oid})) {
    skipped.push_back(object.name + " " + oid);
    return;
  }
  std::string line = std::string(KeywordOf(object.kind)) + " " + object.name + " " + oid;
  if (object.kind == ObjectKind::Node || object.kind == ObjectKind::Module) {
    WriteLine(out, line);
    return;
  }
  // Nodes and modules have already returned, so they may leave these three fields empty.
  if (!WordsFit({&object.syntax, &object.access, &object.status})) {
    skipped.push_back(object.name + " " + oid);
    return;
  }
  line += " " + object.syntax + " " + object.access + " " + object.status;
  // The 3 is the " --" that WithDescription appends. A line of 506 characters just fits, with no
  // room for a description; one of 507 is skipped.
  if (line.size() + 3 > kMaxLineLength) {
    skipped.push_back(object.name + " " + oid);
    return;
  }
  WriteLine(out, WithDescription(line, object.description));
  // Reached once the object's own line is written, so a skipped object leaves no "%ev" lines
  // without their owner.
  WriteNamedNumbers(out, "%ev", object.name, object.enums, skipped);
}

void WriteTrap(std::ostream& out, const DefTrap& trap, std::vector<std::string>& skipped) {
  std::string enterprise = OidText(trap.enterprise);
  std::string line = "%trap " + trap.name + " " + enterprise + " " + std::to_string(trap.number);
  if (!WordsFit({&trap.name, &enterprise}) || line.size() + 3 > kMaxLineLength) {
    skipped.push_back(trap.name + " " + enterprise);
    return;
  }
  WriteLine(out, WithDescription(line, trap.description));
  // A variable that does not fit is reported under the trap's name, and the trap keeps its others.
  for (const std::string& variable : trap.variables) {
    if (!WordsFit({&variable})) {
      skipped.push_back(trap.name + " " + variable);
      continue;
    }
    WriteLine(out, "%trvar " + trap.name + " " + enterprise + " " + variable);
  }
}

}  // namespace

std::string OidText(const std::vector<std::uint32_t>& oid) {
  std::string text;
  for (std::uint32_t arc : oid) {
    if (!text.empty()) text += '.';
    text += std::to_string(arc);
  }
  return text;
}

std::string OneLineDescription(const std::string& text, std::size_t limit) {
  std::string flat;
  for (char c : text) {
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    if (blank) {
      // A blank is added only after a non-blank, which also drops leading blanks: "a\n\n b ---- c"
      // comes out as "a b - c".
      if (!flat.empty() && flat.back() != ' ') flat += ' ';
      continue;
    }
    if (c == '-' && !flat.empty() && flat.back() == '-') continue;
    flat += c;
  }
  while (!flat.empty() && flat.back() == ' ') flat.pop_back();
  if (flat.size() <= limit) return flat;
  // The text is longer than the limit here, so flat[cut] exists. With a limit of 4, "abc" and a
  // two-byte character make 5 bytes: byte 4 is a continuation byte, cut moves back to 3, and "abc"
  // remains.
  std::size_t cut = limit;
  // Step back over UTF-8 continuation bytes so no character is split.
  while (cut > 0 && (static_cast<unsigned char>(flat[cut]) & 0xC0) == 0x80) --cut;
  // The cut can land just after a blank, so trailing blanks are removed a second time.
  flat.resize(cut);
  while (!flat.empty() && flat.back() == ' ') flat.pop_back();
  return flat;
}

void WriteDefinitions(const DefModule& module, std::ostream& out,
                      std::vector<std::string>& skipped) {
  WriteLine(out, "%mib " + module.name);
  for (const DefImport& import : module.imports) {
    if (!WordsFit({&import.symbol, &import.module})) {
      skipped.push_back("%imports " + import.symbol);
      continue;
    }
    WriteLine(out, "%imports " + import.symbol + " " + import.module);
  }
  for (const DefConvention& convention : module.conventions) {
    // A skipped convention takes its "%es" lines with it.
    if (!WordsFit({&convention.name, &convention.syntax})) {
      skipped.push_back("%textconv " + convention.name);
      continue;
    }
    WriteLine(out, "%textconv " + convention.name + " " + convention.syntax);
    WriteNamedNumbers(out, "%es", convention.name, convention.enums, skipped);
  }
  // Objects go out in the order given, without sorting, so the caller has to supply parents first.
  for (const DefObject& object : module.objects) WriteObject(out, object, skipped);
  for (const DefTrap& trap : module.traps) WriteTrap(out, trap, skipped);
}

}  // namespace cvd::mosy
