// A plain reading of a module's source text: the modules its IMPORTS clause names, to find
// those that cannot be found when the parser itself gives no answer, and the words the parser
// does not keep as written.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace cvd::mosy {

// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadSource(const std::string& path);

// The modules named after FROM in the IMPORTS clause of the MIB source `text`.
std::vector<std::string> ImportedModules(const std::string& text);

// The file libsmi would read for `module` in `searchPath` (the module name with one of the
// endings libsmi tries); empty when there is none.
std::string FindModuleFile(const std::string& module, const std::vector<std::string>& searchPath);

// "MODULE (imported by IMPORTER)" for every module that `mibFile` imports, directly or through
// the modules it imports, that no folder of `searchPath` holds.
std::vector<std::string> MissingImports(const std::string& mibFile,
                                        const std::vector<std::string>& searchPath);

// The OBJECT-TYPE definitions of a MIB source, read once: a module of thousands of objects is
// looked up object by object without reading its text again for each.
class DeclaredClauses {
 public:
  explicit DeclaredClauses(const std::string& text);

  // The word after `clause` ("STATUS", "SYNTAX") in the first definition "NAME OBJECT-TYPE
  // ... ::=" of `name`; nothing when the text holds no such definition or clause.
  std::optional<std::string> find(const std::string& name, const std::string& clause) const;

 private:
  std::vector<std::string> tokens_;
  // Each name's first definition: the position of its OBJECT-TYPE among the tokens.
  std::unordered_map<std::string, std::size_t> definitions_;
};

}  // namespace cvd::mosy
