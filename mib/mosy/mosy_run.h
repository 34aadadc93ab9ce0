// One run of mosy: read a MIB module, write "mymibs.def" and log to "mymibs.err", both in the
// current folder.
#pragma once

#include <string>
#include <vector>

#include "mib/compiler/compile_log.h"
#include "mib/compiler/definitions_compiler.h"

namespace cvd::mosy {

inline constexpr const char* kDefinitionsFile = cvd::mib::kDefinitionsFile;  // compiler input
inline constexpr const char* kLogFile = cvd::mib::kCompileLogFile;  // shared with the compiler

// Where imported modules are looked for, in this order: the MIB file's own folder, the folder
// of the IETF base modules, then the user's folders.
std::vector<std::string> SearchPath(const std::string& mibFile, const std::string& baseFolder,
                                    const std::string& userPath /* folders joined by ':' */);

// Appends one line to the log; a line for which the log cannot be opened is dropped.
void AppendLog(const std::string& line);

// Parses in a child process, so that a crash of the parser is reported as an error rather
// than taking the caller down, and writes the definitions through a temporary file renamed at
// the end: a failed run leaves no definitions file. Returns the exit code: 0 written, 1 the
// module has serious errors or could not be written, 2 the MIB file cannot be read.
int RunMosy(const std::string& mibFile, const std::vector<std::string>& searchPath);

}  // namespace cvd::mosy
