// A plain reading of a module's IMPORTS clause, to name the modules that cannot be found when
// the parser itself gives no answer.
#pragma once

#include <string>
#include <vector>

namespace cvd::mosy {

// The modules named after FROM in the IMPORTS clause of the MIB source `text`.
std::vector<std::string> ImportedModules(const std::string& text);

// The file libsmi would read for `module` in `searchPath` (the module name with one of the
// endings libsmi tries); empty when there is none.
std::string FindModuleFile(const std::string& module, const std::vector<std::string>& searchPath);

// "MODULE (imported by IMPORTER)" for every module that `mibFile` imports, directly or through
// the modules it imports, that no folder of `searchPath` holds.
std::vector<std::string> MissingImports(const std::string& mibFile,
                                        const std::vector<std::string>& searchPath);

}  // namespace cvd::mosy
