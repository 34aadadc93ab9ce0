// The state and the line handlers of one compile (private to the definitions compiler).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mib/compiler/compile_log.h"
#include "mib/compiler/definition_line.h"
#include "mib/compiler/symbol_index.h"
#include "mib/store/mib_records.h"
#include "mib/store/mp_status.h"

namespace cvd::mib {

// Texts of the compile log, as users have always read them.
inline constexpr char kLogNotAccessible[] = "%s: Intermediate file not accessible.\n";
inline constexpr char kLogAdding[] = "Adding mib...\n";
inline constexpr char kLogAlias[] = "%s: Cannot interpret %s. Seems like an alias.\n";
inline constexpr char kLogNotNumeric[] = "%s: Cannot interpret %s as a numeric OID.\n";
inline constexpr char kLogNotTranslatedNamed[] = "Warning: Could not translate %s (Oid: %s).\n";
inline constexpr char kLogNotTranslated[] = "Warning: Could not translate Oid: %s.\n";
inline constexpr char kLogReplayFailed[] = "Oid %s not found while processing %s.\n";
inline constexpr char kLogRecompiled[] = "%s mib already present. Recompiled.\n";
inline constexpr char kLogInserted[] = "Success: %s mib inserted.\n";
inline constexpr char kLogNoMemory[] = "Error: No memory.\n";
inline constexpr char kLogNotImported[] =
    "Error: %s not imported. You need to compile the mib where this is defined first.\n";
inline constexpr char kLogIncomplete[] =
    "Error: Mib may be incomplete or you may need to compile other mibs before this.\n";
inline constexpr char kLogOidDiffers[] =
    "Error: This mib module has been defined elsewhere with a different oid.\n";
inline constexpr char kLogGeneralError[] = "Error: General error.\n";

class CompileSession {
 public:
  CompileSession(_MIB_LIST& store, const CompileLog& log) : store_(store), log_(log) {}

  // Steps through the file's lines, replays the lines put aside, and settles the result.
  MP_STATUS Compile(std::istream& in);

 private:
  struct Import {
    std::string symbol;
    std::uint32_t moduleId = 0;
  };
  struct Deferred {
    std::uint32_t moduleId = 0;
    DefinitionLine line;  // without its description
  };
  struct ObjectWords {
    const std::string& syntax;
    const std::string& access;
    const std::string& status;
    const std::string& description;
  };

  MP_STATUS Passes(std::istream& in);
  MP_STATUS HandleLine(DefinitionLine& line, std::uint32_t moduleId, bool firstPass);
  void StartModule(const std::string& name);
  MP_STATUS FixModuleOid(const std::string& oid);
  void LogReplayFailure(const DefinitionLine& line);
  // Keeps or rolls back what the compile did, recounts the tree and logs the verdict. A
  // shortage of memory on the way turns `status` into MP_NO_MEMORY.
  void Settle(MP_STATUS& status);

  // Object lines and enumerated values (object_lines.cpp).
  MP_STATUS HandleObject(DefinitionLine& line, std::uint32_t moduleId, bool firstPass);
  MP_STATUS ResolveOidText(const std::string& word, std::uint32_t moduleId, std::string& oid);
  MP_STATUS AddObject(Keyword keyword, const std::string& name, std::string_view oidText,
                      std::span<const std::uint32_t> arcs, const ObjectWords& words,
                      std::uint32_t moduleId);
  MP_STATUS AddEnumValue(const DefinitionLine& line, std::uint32_t moduleId);
  MibNode* FindParent(std::span<const std::uint32_t> arcs);
  MibNode* FindSymbol(const std::string& name, std::uint32_t moduleId);

  // Textual conventions (convention_lines.cpp).
  MP_STATUS AddTextualConvention(const DefinitionLine& line, std::uint32_t moduleId);
  MP_STATUS AddTcEnumValue(const DefinitionLine& line);
  std::uint8_t ResolveSyntax(const std::string& word) const;

  // Traps and imports (trap_lines.cpp).
  MP_STATUS ResolveEnterprise(const std::string& word, std::uint32_t moduleId, std::string& oid,
                              std::string& name);
  MP_STATUS AddTrap(const DefinitionLine& line, std::uint32_t moduleId);
  MP_STATUS AddTrapVariable(const DefinitionLine& line, std::uint32_t moduleId);
  MP_STATUS AddImport(const DefinitionLine& line);
  std::optional<std::uint32_t> ImportModuleId(const std::string& symbol) const;

  _MIB_LIST& store_;
  const CompileLog& log_;
  std::uint32_t moduleId_ = 0;
  std::string moduleName_;
  bool alreadyPresent_ = false;
  std::string moduleOid_;
  std::vector<Import> imports_;  // newest last
  std::vector<Deferred> deferred_;
  std::string missingSymbol_;           // the object that an enumerated value named in vain
  std::vector<_MIB_TRAP> trapsBefore_;  // the trap list as the compile found it
  SymbolIndex symbols_;                 // the nodes by name, while the compile adds to the tree
  MibNode* lastParent_ = nullptr;       // the parent of the object added last, and its OID
  std::vector<std::uint32_t> lastParentArcs_;
};

}  // namespace cvd::mib
