// "net send": a message to a user of a computer, shown where that user reads messages. The
// program netsend records it; callers start it through SendNetMessage, detached and never
// waited for, with the destination and the text as two arguments of their own.
//
// The program used is named by the environment variable CVD_NETSEND (tests put a program of
// their own there); otherwise netsend beside the calling program, else the installed one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "platform/win32/win32_errors.h"

namespace cvd::netsend {

inline constexpr const char* kProgramVariable = "CVD_NETSEND";

std::filesystem::path NetSendProgram();

// Where netsend records messages for a state folder: one log entry per message.
std::filesystem::path MessageFile(const std::filesystem::path& root);

// Starts the program; a Win32 error number (0 when it started).
long SendNetMessage(const std::string& destination, const std::string& text);
// SendNetMessage that also gives the started program's pid (for callers that bound how many
// run at once).
long StartNetMessage(const std::string& destination, const std::string& text, pid_t* pid);

}  // namespace cvd::netsend
