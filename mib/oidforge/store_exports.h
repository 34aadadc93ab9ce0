// The MIB store operations of liboidforge.so. Every function reports an MP_STATUS (or a node)
// and never throws. Texts are 8-bit strings ended by a zero byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mib/oidforge/oidforge_api.h"
#include "mib/store/mib_records.h"
#include "mib/store/mp_status.h"

// Size of the buffer that MpConstructOid writes into.
inline constexpr std::size_t kMpOidBufferSize = 260;

// Reads the store file `path` ("mymibs.bin" in the current folder when null or empty). When
// *store holds no store, a new one is made; otherwise its lists are replaced by the file's.
// Takes no lock and writes nothing. Where the file is missing or damaged, a backup "<path>.bak"
// that an unfinished save left is read instead when it is a whole store.
// 0; 3 no memory; 6 no such file; 8 the file is damaged or not a store file (the caller's store
// is then unchanged).
OIDFORGE_API MP_STATUS MpLoadMibs(const char* path, _MIB_LIST** store);

// Writes the store to `path` ("mymibs.bin" when null or empty) through a temporary file that
// is renamed over it, keeping "<path>.bak" while it writes, under the writers' lock
// "<path>.lock". No store: nothing is written, 0.
// 0; 1 a node without definitions or a text too long for its field; 6 the file or its lock file
// cannot be opened or created; 7 writing failed; 16 another writer held the lock for the whole
// wait. The old file is unchanged after any failure.
OIDFORGE_API MP_STATUS MpSaveMibs(const char* path, _MIB_LIST* store);

// Frees the store and every record in it. 0.
OIDFORGE_API MP_STATUS MpReleaseMasterMib(_MIB_LIST* store);

// Writes the store's text dump to `path` (created or emptied). 0; 1 no path; 6 the file cannot
// be created; 7 writing failed.
OIDFORGE_API MP_STATUS MpDumpMasterMibs(const char* path, _MIB_LIST* store);

// The node of the dotted OID `oidText` (a final ".0" ignored), searched from `first`, normally
// the store's root; null when there is none.
OIDFORGE_API _MASTER_MIB_NODE_TREE* MpFindNodeGivenOid(const char* oidText,
                                                       _MASTER_MIB_NODE_TREE* first);

// The first node, in pre-order from `first` and its following siblings, with a definition of
// exactly that name; null when there is none.
OIDFORGE_API _MASTER_MIB_NODE_TREE* MpFindNodeGivenName(const char* name,
                                                        _MASTER_MIB_NODE_TREE* first);

// Writes the node's dotted OID into `out`, a buffer of kMpOidBufferSize bytes. 0; 1 when there
// is no node or its OID does not fit the buffer (then `out` is left as it was).
OIDFORGE_API MP_STATUS MpConstructOid(const _MASTER_MIB_NODE_TREE* node, char* out);

// Removes every definition of the module from the level that `first` owns (&store->root or a
// node's &firstChild), its following siblings and all their descendants. Nodes that other
// modules still define, or that have other modules' nodes beneath them, stay. The caller
// recounts the nodes before relying on `total` and `nextLevel`. 0.
OIDFORGE_API MP_STATUS MpRemoveMib(std::uint32_t moduleId, cvd::mib::MibNodeLink* first);
