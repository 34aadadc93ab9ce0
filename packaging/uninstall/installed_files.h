// The record of what an installation put on the machine, read back by the uninstall program:
// one path a line, a file (or link), or a folder the set-up made when the line ends in "/".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cvd::packaging {

struct InstalledFiles {
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> folders;
};

// Adds the lines of `record` (a missing record adds nothing); lines that are no absolute path
// (blank ones, notes for other readers) are passed over.
void ReadRecord(const std::filesystem::path& record, InstalledFiles& into);
// The same from the record's text.
void ReadRecordText(const std::string& text, InstalledFiles& into);
// Adds one line of a record: a file, or a folder where it ends in "/"; nothing where it is no
// absolute path.
void ReadRecordLine(const std::string& line, InstalledFiles& into);

// Adds the folders of the record of the folders the installs made that outlive an uninstall
// keeping the settings (its text, read as platform/nofollow/records.h reads it): each is the
// state folder, inside it or above it (made for it), or `prefix`, inside it or above it.
// Otherwise nothing is added and the reason is returned.
std::string ReadMadeFolders(const std::string& record, const std::filesystem::path& state,
                            const std::filesystem::path& prefix, InstalledFiles& into);

// Removes every file of the record (a missing one is passed over, a folder is never removed as
// a file), then every folder of the record (the folders the installs made) when empty, deepest
// first. A folder that was there before stays; what the uninstall keeps (the settings, the
// database, a MIB store compiled later) keeps its folder.
void RemoveInstalled(const InstalledFiles& installed);

// The icon themes that hold a recorded icon (THEME/SIZE/CONTEXT/NAME.png) and a cache of their
// icons with the index it is made from, each once: the install updates such a cache when it
// adds its icons, so it names them until it is made again.
std::vector<std::filesystem::path> CachedIconThemes(const InstalledFiles& installed);

// The paths of the installation that this user may not change, each once: the folder of each
// recorded file that is there (removing it writes the folder), and each of `rewritten` that is
// there: a file the uninstall writes in place (the registry store, odbc.ini files) with its
// folder (SQLite and unixODBC make files beside them), a folder it writes in. Empty when the
// uninstall can do its work.
std::vector<std::filesystem::path> NotWritable(const InstalledFiles& installed,
                                               const std::vector<std::filesystem::path>& rewritten);

}  // namespace cvd::packaging
