// The text dumps that the MIB compiler window shows: the nodes of one module ("mymibs.out")
// and all traps ("traps.out"). The window splits their lines at blanks, so the columns keep
// their widths exactly and no field is cut.
#pragma once

#include <ostream>
#include <string>

#include "mib/store/mib_records.h"

namespace cvd::mib {

inline constexpr char kModuleDumpFile[] = "mymibs.out";
inline constexpr char kTrapDumpFile[] = "traps.out";

// One line of the module dump for a definition of `node`: name (20 wide), two blanks, the
// registration "parent.subId" (20 wide), a blank and the type word (15 wide; a syntax without
// a type word shows the node's kind, " table", " row" or " objectid", in a column one
// narrower), a blank and the access word (20 wide), a blank and the status word (11 wide),
// then the description and a line feed.
std::string ModuleNodeLine(const MibNode& node, const _MIB_NODE_DEF& definition);

// One line per definition of `module` in pre-order, from the top-level node of the module
// OID's first arc (the first top-level node when there is none) to the end of the tree.
void WriteModuleNodes(std::ostream& out, const _MIB_LIST& store, const _MIB_MODULE& module);

// One line per trap in the store's order: name, enterprise name, enterprise OID, the
// variables in parentheses joined by ", ", then the description, each field followed by a
// blank.
void WriteTraps(std::ostream& out, const _MIB_LIST& store);

}  // namespace cvd::mib
