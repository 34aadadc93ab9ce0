#include "mib/mosy/smi_reader.h"

#include <filesystem>
#include <map>
#include <set>

#include "mib/mosy/import_scan.h"
#include "mib/mosy/smi_messages.h"

// smi.h names a parameter "class", which C++ does not accept.
#define class smi_class
#include <smi.h>
#undef class

namespace cvd::mosy {
namespace {

// libsmi's error callback carries no user data, so the one read under way is found here. The
// messages are kept until the parse is over: what to report depends on how it ended.
struct ReadState {
  std::filesystem::path ownFile;
  const LogSink* log = nullptr;
  bool serious = false;
  std::vector<SmiMessage> messages;
  std::set<std::string> unknownLabels;
  bool smiV1 = false;
  // The module's own definitions, read once when the first word that libsmi does not keep
  // must be looked up.
  std::optional<DeclaredClauses> clauses;
  const DeclaredClauses& Clauses() {
    if (!clauses) clauses.emplace(ReadSource(ownFile.string()));
    return *clauses;
  }
  // Whether a file the parser named is the module's own, asked once per file name (a module
  // may bring a message for each of its thousands of objects).
  mutable std::map<std::string, bool> ownFiles;
};
ReadState* gState = nullptr;

// Severity 0 is an internal failure, 1 a major error of the module; 2 and above are errors
// that MIB tools commonly tolerate.
constexpr int kReportedLevel = 3;

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return a == b;
}

std::string LabelInQuotes(const std::string& message) {
  std::size_t open = message.find('`');
  std::size_t close = message.find('\'', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return message.substr(open + 1, close - open - 1);
}

void OnSmiMessage(char* path, int line, int severity, char* msg, char* tag) {
  if (!gState) return;
  SmiMessage message{path ? path : "", line, severity, tag ? tag : "", msg ? msg : ""};
  if (message.tag == kUnknownLabelTag) gState->unknownLabels.insert(LabelInQuotes(message.text));
  gState->messages.push_back(std::move(message));
}

bool IsOwn(const SmiMessage& message, const ReadState& state) {
  if (message.file.empty()) return false;
  auto [known, added] = state.ownFiles.try_emplace(message.file, false);
  if (added) known->second = SameFile(message.file, state.ownFile);
  return known->second;
}

std::string Text(const char* s) { return s ? s : ""; }

std::vector<std::uint32_t> OidOf(const SmiNode* node) {
  return std::vector<std::uint32_t>(node->oid, node->oid + node->oidlen);
}

std::string NameOf(const SmiNode* node) {
  if (node->name && *node->name) return node->name;
  return node->oidlen ? std::to_string(node->oid[node->oidlen - 1]) : "0";
}

std::string ModuleNameOf(SmiNode* node) {
  SmiModule* m = smiGetNodeModule(node);
  return m ? Text(m->name) : "";
}

// The words of the compiler's syntax table for the SMI's application types.
const char* ApplicationWord(const std::string& typeName) {
  static const std::map<std::string, const char*> words = {{"IpAddress", "IpAddress"},
                                                           {"Counter32", "Counter"},
                                                           {"Counter", "Counter"},
                                                           {"Gauge32", "Gauge"},
                                                           {"Gauge", "Gauge"},
                                                           {"Unsigned32", "UInteger32"},
                                                           {"UInteger32", "UInteger32"},
                                                           {"TimeTicks", "TimeTicks"},
                                                           {"Opaque", "Opaque"},
                                                           {"Counter64", "Counter64"},
                                                           {"NsapAddress", "NsapAddress"},
                                                           {"NetworkAddress", "NetworkAddress"}};
  auto it = words.find(typeName);
  return it == words.end() ? nullptr : it->second;
}

bool IsSmiDefinitionModule(const std::string& module) {
  return module.empty() ||
         (module.size() >= 4 && module.compare(module.size() - 4, 4, "-SMI") == 0);
}

const char* BasetypeWord(SmiBasetype basetype) {
  switch (basetype) {
    case SMI_BASETYPE_INTEGER32:
    case SMI_BASETYPE_INTEGER64:
    case SMI_BASETYPE_ENUM:
      return "INTEGER";
    case SMI_BASETYPE_OCTETSTRING:
      return "OctetString";
    case SMI_BASETYPE_OBJECTIDENTIFIER:
      return "ObjectID";
    case SMI_BASETYPE_UNSIGNED32:
      return "UInteger32";
    case SMI_BASETYPE_UNSIGNED64:
      return "Counter64";
    case SMI_BASETYPE_BITS:
      return "BITS";
    case SMI_BASETYPE_FLOAT32:
    case SMI_BASETYPE_FLOAT64:
    case SMI_BASETYPE_FLOAT128:
    case SMI_BASETYPE_POINTER:
      return "Opaque";
    case SMI_BASETYPE_UNKNOWN:
      break;
  }
  return nullptr;
}

// Follows the type's derivation to the SMI's own type it rests on. A type that resolves to
// nothing keeps its own name (the compiler then finds it among the conventions or calls it
// unknown), so the word is never empty.
std::string SyntaxWord(SmiType* type) {
  if (!type) return "Unknown";
  SmiType* t = type;
  for (int depth = 0; t && depth < 16; ++depth) {
    SmiModule* module = smiGetTypeModule(t);
    if (t->name && IsSmiDefinitionModule(module ? Text(module->name) : "")) {
      if (const char* word = ApplicationWord(t->name)) return word;
    }
    SmiType* parent = smiGetParentType(t);
    if (!parent || parent == t) break;
    t = parent;
  }
  if (const char* word = BasetypeWord(type->basetype)) return word;
  return type->name && *type->name ? type->name : "Unknown";
}

std::vector<NamedNumber> NamedNumbersOf(SmiType* type) {
  std::vector<NamedNumber> numbers;
  for (int depth = 0; type && depth < 16 && numbers.empty(); ++depth) {
    for (SmiNamedNumber* n = smiGetFirstNamedNumber(type); n; n = smiGetNextNamedNumber(n)) {
      std::int64_t value = n->value.basetype == SMI_BASETYPE_UNSIGNED32
                               ? std::int64_t(n->value.value.unsigned32)
                               : std::int64_t(n->value.value.integer32);
      numbers.push_back({Text(n->name), value});
    }
    SmiType* parent = smiGetParentType(type);
    if (parent == type) break;
    type = parent;
  }
  return numbers;
}

std::string AccessWord(SmiNode* node) {
  switch (node->access) {
    case SMI_ACCESS_NOT_ACCESSIBLE:
      return "not-accessible";
    case SMI_ACCESS_NOTIFY:
      return "accessible-for-notify";
    case SMI_ACCESS_READ_ONLY:
      return "read-only";
    case SMI_ACCESS_READ_WRITE: {
      SmiNode* row = node->nodekind == SMI_NODEKIND_COLUMN ? smiGetParentNode(node) : nullptr;
      return row && row->create ? "read-create" : "read-write";
    }
    case SMI_ACCESS_NOT_IMPLEMENTED:
      return "not-implemented";
    default:
      return "not-accessible";
  }
}

std::string StatusWord(SmiStatus status) {
  switch (status) {
    case SMI_STATUS_CURRENT:
      return "current";
    case SMI_STATUS_DEPRECATED:
      return "deprecated";
    case SMI_STATUS_OPTIONAL:
      return "optional";
    case SMI_STATUS_OBSOLETE:
      return "obsolete";
    default:
      return "mandatory";
  }
}

DefObject ObjectFromNode(SmiNode* node, bool moduleIdentity) {
  DefObject object;
  object.name = NameOf(node);
  object.oid = OidOf(node);
  switch (node->nodekind) {
    case SMI_NODEKIND_TABLE:
      object.kind = ObjectKind::Table;
      break;
    case SMI_NODEKIND_ROW:
      object.kind = ObjectKind::Row;
      break;
    case SMI_NODEKIND_SCALAR:
    case SMI_NODEKIND_COLUMN:
      object.kind = ObjectKind::Leaf;
      break;
    default:
      object.kind = moduleIdentity ? ObjectKind::Module : ObjectKind::Node;
      return object;
  }
  SmiType* type = smiGetNodeType(node);
  object.syntax = object.kind == ObjectKind::Leaf ? SyntaxWord(type) : "Aggregate";
  // An SMIv1 type such as Counter in an SMIv2 module resolves to nothing in libsmi; the word
  // as written still names the type the compiler knows.
  if (object.kind == ObjectKind::Leaf && object.syntax == "Unknown" && gState && node->name) {
    auto declared = gState->Clauses().find(node->name, "SYNTAX");
    if (declared && ApplicationWord(*declared)) object.syntax = ApplicationWord(*declared);
  }
  object.access = AccessWord(node);
  object.status = StatusWord(node->status);
  // libsmi reads an SMIv1 "deprecated" as obsolete; the word as written is what counts.
  if (gState && gState->smiV1 && node->status == SMI_STATUS_OBSOLETE && node->name) {
    if (auto declared = gState->Clauses().find(node->name, "STATUS")) {
      if (*declared == "deprecated") object.status = *declared;
    }
  }
  object.description = Text(node->description);
  if (object.kind == ObjectKind::Leaf) object.enums = NamedNumbersOf(type);
  return object;
}

// The name of an undefined label above the node, when there is one: its OID is made up.
std::optional<std::string> UndefinedAncestor(SmiNode* node, const std::set<std::string>& unknown) {
  for (SmiNode* p = smiGetParentNode(node); p; p = smiGetParentNode(p)) {
    if (p->name && unknown.count(p->name)) return std::string(p->name);
    if (p->oidlen <= 1) break;
  }
  return std::nullopt;
}

DefTrap TrapFromNode(SmiNode* node) {
  DefTrap trap;
  trap.name = NameOf(node);
  std::vector<std::uint32_t> oid = OidOf(node);
  trap.number = oid.empty() ? 0 : oid.back();
  // E.0.N (the SMIv1 form) and E.N both name enterprise E and specific number N.
  std::size_t enterpriseLength = oid.size() >= 1 ? oid.size() - 1 : 0;
  if (oid.size() >= 3 && oid[oid.size() - 2] == 0) enterpriseLength = oid.size() - 2;
  trap.enterprise.assign(oid.begin(), oid.begin() + enterpriseLength);
  trap.description = Text(node->description);
  for (SmiElement* e = smiGetFirstElement(node); e; e = smiGetNextElement(e)) {
    if (SmiNode* variable = smiGetElementNode(e)) trap.variables.push_back(NameOf(variable));
  }
  return trap;
}

void CollectModule(SmiModule* module, ReadState& state, DefModule& out) {
  const std::string moduleName = Text(module->name);
  out.name = moduleName;
  for (SmiImport* i = smiGetFirstImport(module); i; i = smiGetNextImport(i)) {
    out.imports.push_back({Text(i->name), Text(i->module)});
  }
  for (SmiType* t = smiGetFirstType(module); t; t = smiGetNextType(t)) {
    if (!t->name || !*t->name) continue;
    out.conventions.push_back({t->name, SyntaxWord(t), NamedNumbersOf(t)});
  }

  SmiNode* identity = smiGetModuleIdentityNode(module);
  std::map<std::vector<std::uint32_t>, DefObject> objects;  // OID order: parents first
  std::vector<SmiNode*> own;
  for (SmiNode* n = smiGetFirstNode(module, SMI_NODEKIND_ANY); n;
       n = smiGetNextNode(n, SMI_NODEKIND_ANY)) {
    if (n->nodekind == SMI_NODEKIND_UNKNOWN) continue;  // a label used but never defined
    bool notification = n->nodekind == SMI_NODEKIND_NOTIFICATION;
    if (auto label = UndefinedAncestor(n, state.unknownLabels)) {
      bool serious = !notification;
      if (serious) state.serious = true;
      (*state.log)(std::string(serious ? "Error: " : "Warning: ") + moduleName + ": " + NameOf(n) +
                   " left out: it lies below the undefined name `" + *label + "'.\n");
      continue;
    }
    if (notification) {
      out.traps.push_back(TrapFromNode(n));
      if (n->decl == SMI_DECL_TRAPTYPE) continue;  // an SMIv1 trap is no node of the tree
    }
    bool isIdentity = identity && n->oidlen == identity->oidlen &&
                      std::equal(n->oid, n->oid + n->oidlen, identity->oid);
    objects[OidOf(n)] = ObjectFromNode(n, isIdentity);
    own.push_back(n);
  }
  // Ancestors that other modules define go in as those modules define them (a row stays a
  // row, so columns below it are columns), but never as this module's registration.
  for (SmiNode* n : own) {
    for (SmiNode* p = smiGetParentNode(n); p && p->oidlen > 0; p = smiGetParentNode(p)) {
      std::vector<std::uint32_t> oid = OidOf(p);
      if (objects.count(oid)) break;
      if (ModuleNameOf(p) == moduleName && p->nodekind != SMI_NODEKIND_UNKNOWN) break;
      objects[oid] = ObjectFromNode(p, false);
      if (p->oidlen == 1) break;
    }
  }
  for (auto& [oid, object] : objects) out.objects.push_back(std::move(object));
}

// The name of the module read from `file`, or the file's name when no module was.
std::string ModuleOfFile(const std::string& file) {
  for (SmiModule* m = smiGetFirstModule(); m; m = smiGetNextModule(m)) {
    if (m->path && SameFile(m->path, file)) return Text(m->name);
  }
  return file;
}

// Every module that `module` imports, directly or through the modules it imports, that the
// parser could not load, as "MODULE (imported by IMPORTER)". libsmi names a module missing
// further down the chain only in its message for the importing file, or not at all: then the
// import is left without its module, and the source texts tell which module it was.
std::vector<std::string> MissingModules(SmiModule* module, const ReadState& state,
                                        const std::string& mibFile,
                                        const std::vector<std::string>& searchPath) {
  std::vector<std::string> missing;
  std::set<std::string> named;
  for (const SmiMessage& message : state.messages) {
    if (message.tag != kModuleNotFoundTag) continue;
    std::string name = LabelInQuotes(message.text);
    if (named.insert(name).second) {
      missing.push_back(name + " (imported by " + ModuleOfFile(message.file) + ")");
    }
  }
  bool hole = false;
  std::set<std::string> seen = {Text(module->name)};
  std::vector<SmiModule*> pending = {module};
  while (!pending.empty()) {
    SmiModule* importer = pending.back();
    pending.pop_back();
    for (SmiImport* i = smiGetFirstImport(importer); i; i = smiGetNextImport(i)) {
      std::string name = Text(i->module);
      if (name.empty()) hole = true;
      if (name.empty() || !seen.insert(name).second) continue;
      SmiModule* imported = smiGetModule(name.c_str());
      if (imported) {
        pending.push_back(imported);
      } else if (named.insert(name).second) {
        missing.push_back(name + " (imported by " + Text(importer->name) + ")");
      }
    }
  }
  if (hole && missing.empty()) missing = MissingImports(mibFile, searchPath);
  return missing;
}

// One warning for each text of the module that holds bytes that are not ASCII, in place of the
// parser's one per byte.
void WarnNonAscii(SmiModule* module, const std::string& file, const LogSink& log) {
  auto check = [&](const char* text, int line, const std::string& what) {
    std::string excerpt = NonAsciiExcerpt(Text(text));
    if (excerpt.empty()) return;
    log(ValidUtf8("Warning: " + file + ":" + std::to_string(line) + ": " + what +
                  " holds characters that are not ASCII: \"" + excerpt + "\"\n"));
  };
  SmiNode* identity = smiGetModuleIdentityNode(module);
  int moduleLine = identity ? smiGetNodeLine(identity) : 0;
  check(module->organization, moduleLine, "the ORGANIZATION of the module");
  check(module->contactinfo, moduleLine, "the CONTACT-INFO of the module");
  check(module->description, moduleLine, "the DESCRIPTION of the module");
  check(module->reference, moduleLine, "the REFERENCE of the module");
  for (SmiRevision* r = smiGetFirstRevision(module); r; r = smiGetNextRevision(r)) {
    check(r->description, smiGetRevisionLine(r), "the DESCRIPTION of a REVISION");
  }
  for (SmiType* t = smiGetFirstType(module); t; t = smiGetNextType(t)) {
    std::string name = "`" + Text(t->name) + "'";
    check(t->description, smiGetTypeLine(t), "the DESCRIPTION of " + name);
    check(t->reference, smiGetTypeLine(t), "the REFERENCE of " + name);
    check(t->format, smiGetTypeLine(t), "the DISPLAY-HINT of " + name);
    check(t->units, smiGetTypeLine(t), "the UNITS of " + name);
  }
  for (SmiNode* n = smiGetFirstNode(module, SMI_NODEKIND_ANY); n;
       n = smiGetNextNode(n, SMI_NODEKIND_ANY)) {
    std::string name = "`" + NameOf(n) + "'";
    check(n->description, smiGetNodeLine(n), "the DESCRIPTION of " + name);
    check(n->reference, smiGetNodeLine(n), "the REFERENCE of " + name);
    check(n->format, smiGetNodeLine(n), "the DISPLAY-HINT of " + name);
    check(n->units, smiGetNodeLine(n), "the UNITS of " + name);
  }
}

// The first syntax error of the module's own file, with the number of those after it (a file
// that is no MIB module makes hundreds, each a consequence of the first).
std::optional<std::string> FirstSyntaxError(const ReadState& state) {
  const SmiMessage* first = nullptr;
  std::size_t more = 0;
  for (const SmiMessage& message : state.messages) {
    if (!IsOwn(message, state) || !IsSyntaxError(message)) continue;
    if (first) {
      ++more;
    } else {
      first = &message;
    }
  }
  if (!first) return std::nullopt;
  std::string line = LogLine(*first, true);
  if (more > 0) {
    line.insert(line.size() - 1, " (and " + std::to_string(more) + " more syntax errors after it)");
  }
  return line;
}

// Reports what the parser said and whether the module failed, once the module is known to be
// read whole.
bool ReportMessages(const ReadState& state) {
  bool serious = false;
  // Written at once: a module with a warning for each of its thousands of objects opens the
  // log once, not once per line.
  std::string lines;
  for (const SmiMessage& message : state.messages) {
    bool own = IsOwn(message, state);
    // The imported modules' own faults are theirs: they were reported when they were compiled.
    if (IsNonAsciiComplaint(message) || (!own && message.severity > 0)) continue;
    bool failing = IsSerious(message, own);
    serious = serious || failing;
    lines += LogLine(message, failing);
  }
  if (!lines.empty()) (*state.log)(lines);
  return serious;
}

// The module read from the file, or nothing after its failure has been logged.
std::optional<DefModule> ReadLoaded(SmiModule* module, ReadState& state, const std::string& mibFile,
                                    const std::vector<std::string>& searchPath,
                                    const LogSink& log) {
  if (!module) {
    // Whatever the parser made of a file that holds no module says less than this line.
    log(ValidUtf8("Error: " + mibFile + ": no MIB module could be read from this file.\n"));
    return std::nullopt;
  }
  if (auto syntax = FirstSyntaxError(state)) {
    log(*syntax);
    return std::nullopt;
  }
  std::vector<std::string> missing = MissingModules(module, state, mibFile, searchPath);
  if (!missing.empty()) {
    // Everything else the parser says follows from the missing modules.
    for (const std::string& m : missing) {
      log(MissingModuleLine(mibFile, m));
    }
    return std::nullopt;
  }
  state.serious = ReportMessages(state);
  state.smiV1 = module->language == SMI_LANGUAGE_SMIV1;
  WarnNonAscii(module, mibFile, log);
  DefModule out;
  CollectModule(module, state, out);
  if (state.serious) return std::nullopt;
  return out;
}

}  // namespace

std::optional<DefModule> ReadMibModule(const std::string& mibFile,
                                       const std::vector<std::string>& searchPath,
                                       const LogSink& log) {
  ReadState state;
  state.ownFile = mibFile;
  state.log = &log;
  gState = &state;

  smiInit(nullptr);  // no tag: the system's libsmi configuration files are not read
  std::string path;
  for (const std::string& folder : searchPath) {
    if (folder.empty()) continue;
    if (!path.empty()) path += ':';
    path += folder;
  }
  smiSetPath(path.c_str());
  smiSetErrorLevel(kReportedLevel);
  // Without the recursive flag libsmi keeps quiet about the imported modules, and with it about
  // a module that one of them imports and no folder holds.
  smiSetFlags(smiGetFlags() | SMI_FLAG_ERRORS | SMI_FLAG_RECURSIVE);
  smiSetErrorHandler(OnSmiMessage);

  char* loaded = smiLoadModule(mibFile.c_str());
  SmiModule* module = loaded ? smiGetModule(loaded) : nullptr;
  std::optional<DefModule> result = ReadLoaded(module, state, mibFile, searchPath, log);
  smiExit();
  gState = nullptr;
  return result;
}

}  // namespace cvd::mosy
