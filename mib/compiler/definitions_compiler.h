// The definitions compiler: merges the one MIB module of a definitions file ("mymibs.def", as
// mosy writes it) into a store: the module, its nodes, enumerations, textual conventions,
// traps and imports. Lines that refer to something not yet in the store are put aside and
// tried again at the end. Progress, warnings and the verdict go to the compile log.
#pragma once

#include <filesystem>

#include "mib/store/mib_records.h"
#include "mib/store/mp_status.h"

namespace cvd::mib {

// The definitions file that mosy writes in its current folder and the compiler reads.
inline constexpr char kDefinitionsFile[] = "mymibs.def";

// Compiles `defFile` into `store`, appending to `logFile`. A store without communities gets
// the community 1, "public". Returns 0; 3 no memory; 6 the file cannot be opened; 9 an object
// of an enumerated value was not found; 12 something the lines refer to is missing; 14 the
// module was compiled before with another registration OID; 1 any other failure.
// A failed compile of a module that was not in the store leaves no node, textual convention,
// trap or trap module id of it behind; a failed recompile keeps what it changed.
MP_STATUS CompileDefinitionsFile(const std::filesystem::path& defFile, _MIB_LIST& store,
                                 const std::filesystem::path& logFile);

}  // namespace cvd::mib
