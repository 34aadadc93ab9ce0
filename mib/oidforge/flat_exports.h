// The flat interface of liboidforge.so for the MIB compiler window: one compiled store kept
// inside the library for the whole process, with a module cursor and two search cursors, and
// commands that work on it. The window binds each function by name (dlsym) and calls them
// from one thread; nothing here is guarded by a lock.
//
// Texts are 8-bit strings ended by a zero byte. Output buffers belong to the caller: module
// names need kMpEiModuleBufferSize bytes, node names and the module names read from a
// definitions file kMpEiNameBufferSize; longer texts are cut to fit.
#pragma once

#include <cstddef>

#include "mib/flat/mib_prompt.h"
#include "mib/oidforge/oidforge_api.h"

inline constexpr std::size_t kMpEiModuleBufferSize = 68;
inline constexpr std::size_t kMpEiNameBufferSize = 260;

// Registers the window's prompt for the questions and messages of MpEiSaveMibs (see
// mib_prompt.h); a null callback removes it. 0.
OIDFORGE_API int MpEiSetPromptCallback(MpEiPromptCallback callback, void* context);

// What the library runs, with the context given here, while MpEiSaveMibs or
// MpEiRestoreMibFile waits for another writer's lock on the store file: about every 20 ms of
// the wait, so that the window goes on painting. It must not call the library. A null
// callback removes it. 0.
typedef void (*MpEiWaitCallback)(void* context);
OIDFORGE_API int MpEiSetWaitCallback(MpEiWaitCallback callback, void* context);

// Reads the store file into the library's store, replacing what it held; every search starts
// afresh and the module cursor goes to the first module. MP_STATUS of MpLoadMibs (0; 6 no
// file; 8 damaged; the store is unchanged after a failure).
OIDFORGE_API int MpEiLoadMibs(const char* path);

// 1 and the name of the module under the module cursor, which moves on; 0 and
// "No more modules" once it has passed the last module, and it goes back to the first.
OIDFORGE_API int MpEiLoadModules(char* nameOut);

// Deletes "mymibs.def" and "mymibs.err" in `dir`, makes `dir` the current folder (it stays
// so), runs `dir`/mosy with `mibFile` as its one argument and waits for it. mosy's exit code
// (0 it wrote "mymibs.def"); -1 when it cannot be started.
OIDFORGE_API int MpEiCallMosy(const char* mibFile, const char* dir);

// Takes this process's turn in `dir` for mosy's run and the compile: while one window holds
// it, no other window's MpEiCallMosy or MpEiCompileFile touches the definitions file and the
// log there (the windows take it around both). The lock file "mymibs.def.lock" in `dir` is
// made when it is missing and never deleted. Waits up to a minute for another window's turn,
// running the wait callback about every 20 ms. 0 the turn is held, until MpEiEndCompile or
// the end of the process; 16 (MP_STORE_BUSY) another window held its turn for the whole
// wait; 6 the lock file cannot be opened.
OIDFORGE_API int MpEiBeginCompile(const char* dir);

// Ends the turn that MpEiBeginCompile took, if any. 0.
OIDFORGE_API int MpEiEndCompile(void);

// Compiles the definitions file into the library's store (making one), appending to
// "mymibs.err" in the current folder. MP_STATUS of MpCompileFile; on 0 the module cursor goes
// to the first module. Searches start afresh.
OIDFORGE_API int MpEiCompileFile(const char* defFile);

// Writes the store to the store file. Only when that succeeded, asks through the prompt
// whether to restart the services that read the store (KxReceiver, then YqSnmp) and on Yes
// stops and starts each, saying which could not be. MP_STATUS of the write; 15
// (MP_STORE_CHANGED) and nothing written when another writer changed or made the file since
// the library last read or wrote it; 16 (MP_STORE_BUSY) and nothing written when another
// writer held the file's lock ("<path>.lock") for the whole wait (kStoreLockWait).
OIDFORGE_API int MpEiSaveMibs(const char* path, void* owner);

// Writes "mymibs.out" lines for every definition of the module of exactly that name. 0; 1 no
// store, modules or tree; 13 no such module; 6 the file cannot be created; 7 writing failed.
OIDFORGE_API int MpEiDumpMibContents(const char* outFile, const char* moduleName);

// Reads the module name of the definitions file into nameOut (left alone when the file or
// its "%mib" line is missing); 0 when a module of exactly that name is in the store, else 1.
OIDFORGE_API int MpEiCheckMibFile(const char* defFile, char* nameOut);

// Copies the store file over its backup (extension replaced by ".bak"). 0; 1 copy failed.
OIDFORGE_API int MpEiSaveMibFile(const char* path);

// Deals with the backup of the store file (extension replaced by ".bin") under the store
// file's writers' lock, which it waits for as MpEiSaveMibs does: the backup is put back only
// over a store file that is missing or damaged, never over a whole one (another writer's save
// included), and then deleted. 0 the store file is whole now and the backup gone; 1 no backup,
// a damaged backup beside a missing or damaged store, a store file that cannot be read,
// another writer holding the lock for the whole wait, or the copy failed (the backup is
// kept). The store in memory is not touched.
OIDFORGE_API int MpEiRestoreMibFile(const char* bakPath);

// Keeps a copy of the store in memory, compiles not yet saved included, in place of a copy
// kept before: the window keeps it while it recompiles a module, and puts it back when the
// recompile fails. Nothing is written to disk. 0; 1 no store, or a store that cannot be
// written; 3 no memory.
OIDFORGE_API int MpEiKeepStore(void);

// Makes the copy that MpEiKeepStore kept the library's store again and drops it; the module
// cursor goes to the first module and searches start afresh. 0; 1 no copy kept (the store is
// unchanged); 3 no memory.
OIDFORGE_API int MpEiPutBackKeptStore(void);

// Drops the copy that MpEiKeepStore kept, if any. 0.
OIDFORGE_API int MpEiDropKeptStore(void);

// Takes the module of exactly that name out of the store in memory. 0; 1 no store, modules
// or tree; 13 no such module. The module cursor goes to the first module; searches start
// afresh.
OIDFORGE_API int MpEiRemoveMib(const char* moduleName);

// Writes "traps.out", one line per trap. 0; 1 no store or no traps; 6 the file cannot be
// created; 7 writing failed.
OIDFORGE_API int MpEiDumpTraps(const char* outFile);

// Looks for one OID arc: `below` 0 along the top level, else below the node found last. 1 and
// the module of the node's first definition and the node's name; 1 and nothing written for
// the arc "0"; 0 not found or no store.
OIDFORGE_API int MpEiFindOid(const char* arcText, char* moduleOut, char* nodeOut, int below);

// The next node whose name equals `text` (or contains it, `partial` non-zero), ignoring
// ASCII case; once per definition of a node. `restart` non-zero starts at the top. 1 and the
// module and the node's name; 0 past the last node (until a restart) or no store.
OIDFORGE_API int MpEiFindId(const char* text, char* moduleOut, char* nodeOut, int restart,
                            int partial);

// The module name of the definitions file's first "%mib" line. 0; 6 the file cannot be
// opened; 13 no "%mib" line.
OIDFORGE_API int MpEiGetLatestCompiledMibName(const char* defFile, char* nameOut);
