// "%node", "%module", "%table", "%row", "%leaf" and "%ev" lines.
#include <algorithm>
#include <memory>

#include "mib/compiler/code_tables.h"
#include "mib/compiler/compile_session.h"
#include "mib/store/mib_tree.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib {
namespace {

bool StartsWithDigit(const std::string& word) {
  return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

std::uint8_t KindOf(Keyword keyword, const MibNode* parent) {
  switch (keyword) {
    case Keyword::kTable:
      return kKindTable;
    case Keyword::kRow:
      return kKindRow;
    case Keyword::kLeaf:
      return parent != nullptr && AttributeKind(parent->attributes) == kKindRow ? kKindColumn
                                                                                : kKindScalar;
    default:
      return kKindNode;
  }
}

}  // namespace

MibNode* CompileSession::FindSymbol(const std::string& name, std::uint32_t moduleId) {
  return symbols_.Find(name, ImportModuleId(name).value_or(moduleId), store_.root.get());
}

// Objects come in groups under one parent, so the parent found last is tried first: a level
// of many groups is then not walked again for every object. Nodes stay where they are for
// the whole compile.
MibNode* CompileSession::FindParent(std::span<const std::uint32_t> arcs) {
  if (lastParent_ != nullptr && std::ranges::equal(arcs, lastParentArcs_)) return lastParent_;
  MibNode* parent = FindNodeGivenArcs(arcs, store_.root.get());
  if (parent != nullptr) {
    lastParent_ = parent;
    lastParentArcs_.assign(arcs.begin(), arcs.end());
  }
  return parent;
}

MP_STATUS CompileSession::HandleObject(DefinitionLine& line, std::uint32_t moduleId,
                                       bool firstPass) {
  std::string oid;
  MP_STATUS status = ResolveOidText(line.words[1], moduleId, oid);
  if (status != MP_SUCCESS) return status;
  line.words[1] = oid;
  // Every OID becomes arcs of the tree and the module's OID a field of 260 bytes: text that
  // is no numeric OID, or a longer one, is refused before anything changes.
  std::optional<std::vector<std::uint32_t>> arcs;
  if (oid.size() <= kMaxModuleOid) arcs = ParseNumericOid(oid);
  if (!arcs) {
    log_.Write(kLogNotNumeric, {line.words[0], oid});
    return MP_GENERAL_ERROR;
  }
  if (firstPass && line.keyword == Keyword::kModule) {
    status = FixModuleOid(oid);
    if (status != MP_SUCCESS) return status;
  }
  Keyword keyword = line.keyword == Keyword::kModule ? Keyword::kNode : line.keyword;
  return AddObject(keyword, line.words[0], oid, *arcs,
                   {line.words[2], line.words[3], line.words[4], line.description}, moduleId);
}

// A symbolic OID word is a node name and the arcs below it: "system.1". The name belongs to
// the module that this compile imports it from, or else to the module being compiled.
MP_STATUS CompileSession::ResolveOidText(const std::string& word, std::uint32_t moduleId,
                                         std::string& oid) {
  if (StartsWithDigit(word)) {
    oid = word;
    return MP_SUCCESS;
  }
  std::size_t dot = word.find('.');
  if (dot == std::string::npos) {
    log_.Write(kLogAlias, {word, word});
    return MP_GENERAL_ERROR;
  }
  const MibNode* node = FindSymbol(word.substr(0, dot), moduleId);
  if (node == nullptr) return MP_INCOMPLETE_MIB;
  oid = ConstructOid(*node) + word.substr(dot);
  return MP_SUCCESS;
}

// Adds the module's definition of the node at `arcs`. An object without a name is a level
// created for a plain node whose parent was missing, named by its arc. The parent is looked up
// arc by arc: a last arc 0 is a node of its own here, not an instance suffix.
MP_STATUS CompileSession::AddObject(Keyword keyword, const std::string& name,
                                    std::string_view oidText, std::span<const std::uint32_t> arcs,
                                    const ObjectWords& words, std::uint32_t moduleId) {
  std::span<const std::uint32_t> parentArcs = arcs.first(arcs.size() - 1);
  std::uint32_t arc = arcs.back();
  MibNode* parent = nullptr;
  MibNodeLink* siblings = &store_.root;
  if (!parentArcs.empty()) {
    parent = FindParent(parentArcs);
    if (parent == nullptr) {
      MP_STATUS ancestors = MP_SUCCESS;
      if (keyword == Keyword::kNode) {
        static const std::string kNone;
        ancestors = AddObject(Keyword::kNode, kNone, oidText.substr(0, oidText.rfind('.')),
                              parentArcs, {kNone, kNone, kNone, kNone}, moduleId);
      }
      if (name.empty()) {
        log_.Write(kLogNotTranslated, {oidText});
      } else {
        log_.Write(kLogNotTranslatedNamed, {name, oidText});
      }
      if (ancestors != MP_SUCCESS && ancestors != MP_INCOMPLETE_MIB) return ancestors;
      parent = FindNodeGivenArcs(parentArcs, store_.root.get());
      if (parent == nullptr) return MP_INCOMPLETE_MIB;
    }
    siblings = &parent->firstChild;
  }

  std::string shownName = name.empty() ? std::to_string(arc) : name;
  MibNode* node = siblings->get();
  while (node != nullptr && node->subId != arc) node = node->next.get();
  _MIB_NODE_DEF* definition = nullptr;
  if (node != nullptr) {
    auto& definitions = node->definitions;
    auto own = std::find_if(definitions.begin(), definitions.end(),
                            [&](const _MIB_NODE_DEF& d) { return d.moduleId == moduleId; });
    if (own != definitions.end()) {
      symbols_.Defined(*node, moduleId, own->name, shownName);
      own->name = shownName;
      if (!words.description.empty()) own->description = words.description;
      definition = &*own;
    } else {
      definitions.insert(definitions.begin(), {moduleId, 0, 1, shownName, words.description});
      definition = &definitions.front();
      symbols_.Defined(*node, moduleId, {}, shownName);
    }
  } else {
    auto fresh = std::make_unique<MibNode>();
    fresh->subId = arc;
    fresh->definitions.push_back({moduleId, 0, 1, shownName, words.description});
    node = &AppendNode(*siblings, parent, std::move(fresh));
    definition = &node->definitions.front();
    symbols_.Defined(*node, moduleId, {}, shownName);
  }
  definition->attributes = MakeAttributes(KindOf(keyword, parent), AccessCode(words.access),
                                          StatusCode(words.status), ResolveSyntax(words.syntax));
  // A node shows the definition compiled last.
  ShowDefinition(*node, *definition);
  return MP_SUCCESS;
}

MP_STATUS CompileSession::AddEnumValue(const DefinitionLine& line, std::uint32_t moduleId) {
  MibNode* node = FindSymbol(line.words[0], moduleId);
  if (node == nullptr) return MP_IMPORTS_NOT_COMPILED;
  std::uint32_t value = DecimalValue(line.words[2]);
  auto& enums = node->enums;
  if (std::any_of(enums.begin(), enums.end(),
                  [&](const _MIB_ENUM_VALUE& e) { return e.value == value; })) {
    return MP_SUCCESS;
  }
  enums.push_back({value, line.words[1]});
  return MP_SUCCESS;
}

}  // namespace cvd::mib
