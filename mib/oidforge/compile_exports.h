// The definitions compiler export of liboidforge.so. It never throws.
#pragma once

#include "mib/oidforge/oidforge_api.h"
#include "mib/store/mib_records.h"
#include "mib/store/mp_status.h"

// Merges the MIB module of the definitions file `defFile` (as mosy writes it) into *store,
// making a new store when *store holds none. Progress, warnings and the verdict are appended
// to "mymibs.err" in the current folder. 0; 3 no memory; 6 the file cannot be opened; 9 the
// object of an enumerated value is missing; 12 the module needs definitions the store lacks;
// 14 the module was compiled before with another registration OID; 1 any other failure.
// A failed compile of a new module leaves no trace of it in the store.
OIDFORGE_API MP_STATUS MpCompileFile(const char* defFile, _MIB_LIST** store);
