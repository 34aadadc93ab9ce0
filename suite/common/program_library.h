// Opens a library that a program of the suite binds by name (libcvdMail.so, libcvdUtil.so):
// the file named, else the one beside the running program, else the one on the dynamic
// loader's search path.
#pragma once

#include <filesystem>

namespace cvd::suite {

// A dlopen handle the caller closes; nullptr when no file could be loaded.
void* OpenProgramLibrary(const std::filesystem::path& named, const char* fileName);

}  // namespace cvd::suite
