#include "packaging/uninstall/suite_state.h"

#include <algorithm>
#include <initializer_list>
#include <set>

#include "platform/admin/admin.h"
#include "platform/registry/registry.h"

namespace cvd::packaging {

namespace fs = std::filesystem;

namespace {

// SQLite databases of the suite, each with the files of its journal: the registry store, the
// event database and the viewer login store that scripts/install and run-main make.
constexpr std::initializer_list<const char*> kDatabases = {reg::Registry::kFileName, "cvddbv3.db",
                                                           "kxwdb.db"};
constexpr std::initializer_list<const char*> kJournals = {"", "-wal", "-shm", "-journal"};
// Folders the suite's programs make and alone write: the services' run state, named events,
// the event log, network messages and the radio collector's run lock.
constexpr std::initializer_list<const char*> kFolders = {"services", "events", "eventlog",
                                                         "netsend", "locks"};

bool IsSuites(const std::string& name) {
  for (const char* database : kDatabases)
    for (const char* journal : kJournals)
      if (name == std::string(database) + journal) return true;
  for (const char* own : {admin::kRecordFileName, kStateRecord, kMadeFoldersRecord})
    if (name == own) return true;
  return std::find(kFolders.begin(), kFolders.end(), name) != kFolders.end();
}

std::set<fs::path> Listed(const InstalledFiles& before) {
  std::set<fs::path> listed;
  for (const auto& file : before.files) listed.insert(file.lexically_normal());
  for (const auto& folder : before.folders) listed.insert(folder.lexically_normal());
  return listed;
}

std::vector<fs::path> EntriesOf(const fs::path& folder) {
  std::error_code ignored;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end;
       it.increment(ignored))
    entries.push_back(it->path());
  return entries;
}

// Inside a folder of the suite's: everything it gained.
void RemoveAdded(const std::set<fs::path>& before, const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : EntriesOf(folder)) {
    if (!before.count(entry.lexically_normal()))
      fs::remove_all(entry, ignored);
    else if (fs::is_directory(fs::symlink_status(entry, ignored)))
      RemoveAdded(before, entry);
  }
}

}  // namespace

void RemoveSuiteState(const InstalledFiles& before, const fs::path& folder) {
  std::error_code ignored;
  if (!fs::is_directory(fs::symlink_status(folder, ignored))) return;
  const std::set<fs::path> listed = Listed(before);
  for (const auto& entry : EntriesOf(folder)) {
    if (!IsSuites(entry.filename().string())) continue;
    if (!listed.count(entry.lexically_normal()))
      fs::remove_all(entry, ignored);
    else if (fs::is_directory(fs::symlink_status(entry, ignored)))
      RemoveAdded(listed, entry);
  }
}

std::vector<std::string> AddedSince(const InstalledFiles& before, const fs::path& folder) {
  const std::set<fs::path> listed = Listed(before);
  std::vector<std::string> added;
  for (const auto& entry : EntriesOf(folder))
    if (!listed.count(entry.lexically_normal())) added.push_back(entry.filename().string());
  std::sort(added.begin(), added.end());
  return added;
}

}  // namespace cvd::packaging
