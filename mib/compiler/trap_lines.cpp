// "%trap", "%trvar" and "%imports" lines.
#include <algorithm>

#include "mib/compiler/code_tables.h"
#include "mib/compiler/compile_session.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib {
namespace {

// A trap is known by its name and its enterprise OID together.
std::vector<_MIB_TRAP>::iterator FindTrap(std::vector<_MIB_TRAP>& traps, const std::string& name,
                                          const std::string& enterpriseOid) {
  return std::find_if(traps.begin(), traps.end(), [&](const _MIB_TRAP& t) {
    return t.name == name && t.enterpriseOid == enterpriseOid;
  });
}

}  // namespace

// A numeric enterprise is taken as written and named after its node when the tree has one; a
// symbolic enterprise must be a node of the module it is imported from (or of this module).
MP_STATUS CompileSession::ResolveEnterprise(const std::string& word, std::uint32_t moduleId,
                                            std::string& oid, std::string& name) {
  if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
    oid = word;
    std::optional<std::vector<std::uint32_t>> arcs = ParseNumericOid(word);
    const MibNode* node = arcs ? FindNodeGivenArcs(*arcs, store_.root.get()) : nullptr;
    name = node != nullptr ? node->name : word;
    return MP_SUCCESS;
  }
  const MibNode* node = FindSymbol(word, moduleId);
  if (node == nullptr) return MP_INCOMPLETE_MIB;
  oid = ConstructOid(*node);
  name = word;
  return MP_SUCCESS;
}

MP_STATUS CompileSession::AddTrap(const DefinitionLine& line, std::uint32_t moduleId) {
  std::string oid, enterpriseName;
  MP_STATUS status = ResolveEnterprise(line.words[1], moduleId, oid, enterpriseName);
  if (status != MP_SUCCESS) return status;
  auto& traps = store_.traps;
  auto trap = FindTrap(traps, line.words[0], oid);
  if (trap != traps.end()) {
    trap->enterpriseName = enterpriseName;
    if (!line.description.empty()) trap->description = line.description;
  } else {
    trap = traps.insert(traps.begin(), {line.words[0],
                                        enterpriseName,
                                        oid,
                                        DecimalValue(line.words[2]),
                                        line.description,
                                        {},
                                        {}});
  }
  if (std::find(trap->modules.begin(), trap->modules.end(), moduleId) == trap->modules.end()) {
    trap->modules.insert(trap->modules.begin(), moduleId);
  }
  return MP_SUCCESS;
}

MP_STATUS CompileSession::AddTrapVariable(const DefinitionLine& line, std::uint32_t moduleId) {
  std::string oid, enterpriseName;
  MP_STATUS status = ResolveEnterprise(line.words[1], moduleId, oid, enterpriseName);
  if (status != MP_SUCCESS) return status;
  auto trap = FindTrap(store_.traps, line.words[0], oid);
  if (trap == store_.traps.end()) return MP_INCOMPLETE_MIB;
  const std::string& variable = line.words[2];
  if (std::find(trap->variables.begin(), trap->variables.end(), variable) ==
      trap->variables.end()) {
    trap->variables.push_back(variable);
  }
  return MP_SUCCESS;
}

// An import from a module that is not in the store is no error here: whatever needs the
// symbol fails, or is put aside, when it is looked up.
MP_STATUS CompileSession::AddImport(const DefinitionLine& line) {
  const auto& modules = store_.modules;
  auto module = std::find_if(modules.begin(), modules.end(),
                             [&](const _MIB_MODULE& m) { return m.name == line.words[1]; });
  if (module != modules.end()) imports_.push_back({line.words[0], module->id});
  return MP_SUCCESS;
}

std::optional<std::uint32_t> CompileSession::ImportModuleId(const std::string& symbol) const {
  auto import = std::find_if(imports_.rbegin(), imports_.rend(),
                             [&](const Import& i) { return i.symbol == symbol; });
  if (import == imports_.rend()) return std::nullopt;
  return import->moduleId;
}

}  // namespace cvd::mib
