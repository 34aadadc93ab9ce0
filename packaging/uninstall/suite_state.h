// What the suite keeps in the machine state folder (CVD_ROOT), by name, for an uninstall that
// removes the data: it takes away what the suite wrote there and nothing else, whatever else
// the folder holds (a user who names a folder of their own as CVD_ROOT keeps their files).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "packaging/uninstall/installed_files.h"

namespace cvd::packaging {

// The suite's records of the state folder (in its records folder, platform/nofollow/records.h),
// written by scripts/install: the folder as the first install found it, and the folders the
// installs made that outlive an uninstall keeping the settings (the state folder, the prefix and
// the folders in and above it the copy made). They stay with the state, so that a later
// uninstall still knows what the machine held before the suite.
//
// The state folder's record: a first line kStateFormat; the folder ("/" after it); where the
// folder was there, a line "mode <octal mode> <owner> <group>" with its ids; then each entry,
// "/" after a folder's. Paths are written with "\\" for a backslash and "\n" for a line break,
// so that no entry's name makes a line of its own. Earlier installs wrote the paths as they are,
// without the first line, and the mode line last.
inline constexpr const char* kStateRecord = "setup-state.txt";
inline constexpr const char* kStateFormat = "halcyra-state-2";
inline constexpr const char* kMadeFoldersRecord = "setup-folders.txt";
inline constexpr const char* kModeWord = "mode";

// The mode, owner and group of the state folder the first install found.
struct FolderMode {
  unsigned mode = 0;
  unsigned owner = 0;
  unsigned group = 0;
};
// From the text of the state folder's record.
std::optional<FolderMode> ReadFolderMode(const std::string& record);
// Adds the folder and entries of the state folder's record (its text): the folder first.
void ReadStateRecord(const std::string& record, InstalledFiles& into);

// Removes from `folder` each file of the suite's that `before` does not list, in the folder and
// in the folders the suite's programs write (the event log's file, a service's run state, ...),
// and each of those folders that is empty then and was not there before. Every other entry
// stays, wherever it is. Links are removed, never followed (the folders are held by
// descriptors, platform/nofollow/folder.h).
void RemoveSuiteState(const InstalledFiles& before, const std::filesystem::path& folder);

// The names of the entries in `folder` that `before` does not list, sorted.
std::vector<std::string> AddedSince(const InstalledFiles& before,
                                    const std::filesystem::path& folder);
// After RemoveSuiteState: what is left in `folder` and in the suite's folders in it that the
// machine did not hold before the suite, by paths relative to `folder`, sorted.
std::vector<std::string> LeftSince(const InstalledFiles& before,
                                   const std::filesystem::path& folder);

}  // namespace cvd::packaging
