// Reads one MIB module with libsmi and turns it into the content of a definitions file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mib/mosy/definitions.h"

namespace cvd::mosy {

// Receives log lines ("Error: ..." or "Warning: ...", each ending in a line feed): one line as
// it is made, or the parser's messages of a module together.
using LogSink = std::function<void(const std::string& lines)>;

// Parses `mibFile`, finding the modules it imports in `searchPath` (folders, in order). Returns
// the module, or nothing when the module itself has serious errors; every message of the
// parser goes to `log`. Errors in imported modules are only warnings. libsmi keeps global
// state, so a process reads one module.
std::optional<DefModule> ReadMibModule(const std::string& mibFile,
                                       const std::vector<std::string>& searchPath,
                                       const LogSink& log);

}  // namespace cvd::mosy
