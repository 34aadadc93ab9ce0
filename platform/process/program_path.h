// Where programs are: the running program's own file, and the search that finds a program
// given by its bare name, in the order Windows searches for one it is asked to start: the
// folder of the running program, the current folder, then the folders of PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace cvd::process {

// The file of the running program (/proc/self/exe); nothing when it cannot be read.
std::optional<std::filesystem::path> OwnProgram();

// The first executable file named `name` in the running program's folder, the current
// folder, or a folder of PATH (an empty entry of PATH is the current folder). A name with a
// "/" is not searched for: it is the path given. Nothing when no such program is found.
std::optional<std::filesystem::path> SearchProgram(std::string_view name);

}  // namespace cvd::process
