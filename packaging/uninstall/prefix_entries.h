// What a prefix holds that is not this suite's, for the install, which takes only a prefix that
// is new, empty or the suite's own (install-check held). The suite's own: what its programs
// write in the program folder (libs/insthooks/program_folder_files.h), the settings an uninstall
// kept among them, and the machine state folder where it lies in the prefix (which the install
// checks as a state folder). A folder that holds nothing but empty folders belongs to no one,
// where it is this user's and no other account may write it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cvd::packaging {

// The entries of `prefix` that are not the suite's, by their paths relative to it, each named
// by its first two steps ("bin/reg", "share/applications"), sorted; empty when there is none.
std::vector<std::string> NotTheSuites(const std::filesystem::path& prefix,
                                      const std::filesystem::path& state);

}  // namespace cvd::packaging
