// The name of the module that a definitions file holds, read as the MIB compiler window has
// always read it: from its first "%mib" line.
#pragma once

#include <filesystem>
#include <string>

#include "mib/store/mp_status.h"

namespace cvd::mib {

// Reads the file in pieces of at most 255 characters (a longer line is several pieces) up to
// the first piece that contains "%mib"; the name is that piece from its sixth character on,
// less its last character (the line feed; a last line without one loses a character of its
// name). A piece too short for a name gives an empty name. 0 with `name` set; 6 the file
// cannot be opened; 13 no piece contains "%mib" (`name` is then unchanged).
MP_STATUS LatestCompiledMibName(const std::filesystem::path& defFile, std::string& name);

}  // namespace cvd::mib
