// Running mosy, the program that turns a MIB module into the definitions file, for the MIB
// compiler window.
#pragma once

#include <filesystem>
#include <string>

namespace cvd::mib {

// mosy's file name in the folder it is run from.
inline constexpr char kMosyProgram[] = "mosy";

// Deletes the definitions file and the compile log in `folder`, makes `folder` the process's
// current folder (it stays so: the compiler then appends to the same log there), runs the
// folder's mosy with `mibFile` as its one argument (no shell: blanks and quotes are part of
// the path) and waits for it to end. mosy's exit code (0 it wrote the definitions file); -1
// when it cannot be started.
int CallMosy(const std::string& mibFile, const std::filesystem::path& folder);

}  // namespace cvd::mib
