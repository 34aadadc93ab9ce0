// A plain reading of a module's source text: the modules its IMPORTS clause names, to find
// those that cannot be found when the parser itself gives no answer, and the words the parser
// does not keep as written.
#pragma once

#include <optional>
#include <string>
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

// The word after `clause` ("STATUS", "SYNTAX") in the definition "NAME OBJECT-TYPE ..." of the
// MIB source `text`; nothing when the text holds no such definition or clause.
std::optional<std::string> DeclaredClause(const std::string& text, const std::string& name,
                                          const std::string& clause);

}  // namespace cvd::mosy
