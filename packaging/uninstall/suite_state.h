// What the suite keeps in the machine state folder (CVD_ROOT), by name, for an uninstall that
// removes the data: it takes away what the suite wrote there and nothing else, whatever else
// the folder holds (a user who names a folder of their own as CVD_ROOT keeps their files).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "packaging/uninstall/installed_files.h"

namespace cvd::packaging {

// The suite's records in the state folder, written by scripts/install: the folder as the first
// install found it (its first line the folder, then each entry, "/" after a folder's), and the
// folders the installs made that outlive an uninstall keeping the settings (the state folder,
// folders above the prefix). They stay with the state, so that a later uninstall still knows
// what the machine held before the suite.
inline constexpr const char* kStateRecord = "setup-state.txt";
inline constexpr const char* kMadeFoldersRecord = "setup-folders.txt";

// Removes from `folder` each entry of the suite's that `before` does not list; inside a folder
// of the suite's that was there before, what it gained since. Other entries stay. Links are
// removed, never followed.
void RemoveSuiteState(const InstalledFiles& before, const std::filesystem::path& folder);

// The names of the entries in `folder` that `before` does not list, sorted: what is left there
// that the machine did not hold before the suite.
std::vector<std::string> AddedSince(const InstalledFiles& before,
                                    const std::filesystem::path& folder);

}  // namespace cvd::packaging
