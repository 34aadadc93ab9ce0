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

inline constexpr const char* kReady = "Status: Ready";
inline constexpr const char* kAllTraps = "All Traps";

// The text of a compile status and of a save status: 0 to 12 have texts of their own, every
// other status is "Unknown Error". A save's statuses 15 (the store file changed) and 16 (the
// store busy) are told in boxes of their own instead (oidforge_library.h).
std::string CompileStatusText(int status);
std::string SaveStatusText(int status);

}  // namespace cvd::oidscope
