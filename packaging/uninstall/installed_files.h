// The record of what an installation put on the machine, read back by the uninstall program:
// one path a line, a file (or link), or a folder the set-up made when the line ends in "/".
#pragma once

#include <filesystem>
#include <vector>

namespace cvd::packaging {

struct InstalledFiles {
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> folders;
};

// Adds the lines of `record` (a missing record adds nothing); blank lines are passed over.
void ReadRecord(const std::filesystem::path& record, InstalledFiles& into);

// Removes every file of the record (a missing one is passed over, a folder is never removed as
// a file), then every folder of the record and every folder that held a file inside `prefix`,
// when empty, deepest first, up to and with `prefix` itself. What the uninstall keeps (the
// settings, the database, a MIB store compiled later) keeps its folder.
void RemoveInstalled(const InstalledFiles& installed, const std::filesystem::path& prefix);

// Removes everything inside `folder` that `before` does not list (its files and folders as the
// set-up found them): what was added since goes whole, a folder that was there keeps what it
// held. Links are removed, never followed.
void RemoveAddedSince(const InstalledFiles& before, const std::filesystem::path& folder);

}  // namespace cvd::packaging
