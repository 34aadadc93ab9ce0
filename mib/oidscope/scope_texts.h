// The texts the MIB compiler window shows, as they stand.
#pragma once

#include <string>

namespace cvd::oidscope {

inline constexpr const char* kProgramTitle = "Mib Compiler";
inline constexpr const char* kMainCaption = "DorIrevodoz";

inline constexpr const char* kStoreFile = "mymibs.bin";
inline constexpr const char* kBackupFile = "mymibs.bak";
inline constexpr const char* kDefinitionsFile = "mymibs.def";
inline constexpr const char* kCompileLog = "mymibs.err";
inline constexpr const char* kModuleDump = "mymibs.out";
inline constexpr const char* kTrapDump = "traps.out";
// The store in memory as it stood before a recompile, kept only while the recompile runs, so
// that a failed one gives back every module, unsaved ones included.
inline constexpr const char* kRecompileUndoFile = "mymibs.undo";
// The lock file that the library makes beside it while it is written.
inline constexpr const char* kRecompileUndoLock = "mymibs.undo.lock";

inline constexpr const char* kReady = "Status: Ready";
inline constexpr const char* kAllTraps = "All Traps";

// The text of a compile status and of a save status (0 to 12; anything else is unknown).
std::string CompileStatusText(int status);
std::string SaveStatusText(int status);

}  // namespace cvd::oidscope
