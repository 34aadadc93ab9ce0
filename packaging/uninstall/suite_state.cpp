#include "packaging/uninstall/suite_state.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include "platform/admin/admin.h"
#include "platform/eventlog/event_log.h"
#include "platform/netsend/net_send.h"
#include "platform/registry/registry.h"
#include "platform/service/run_state.h"

namespace cvd::packaging {

namespace fs = std::filesystem;

namespace {

// SQLite databases of the suite, each with the files of its journal: the registry store, the
// event database and the viewer login store that scripts/install and run-main make.
constexpr std::initializer_list<const char*> kDatabases = {reg::Registry::kFileName, "cvddbv3.db",
                                                           "kxwdb.db"};
constexpr std::initializer_list<const char*> kJournals = {"", "-wal", "-shm", "-journal"};
// Folders the suite's programs make: the services' run state, named events, the event log,
// network messages and the radio collector's run lock.
constexpr std::initializer_list<const char*> kFolders = {"services", "events", "eventlog",
                                                         "netsend", "locks"};
// What the run folder of one service is called here, as a kind of folder.
constexpr const char* kRunFolder = "services/*";

bool IsSuitesFile(const std::string& name) {
  for (const char* database : kDatabases)
    for (const char* journal : kJournals)
      if (name == std::string(database) + journal) return true;
  for (const char* own : {admin::kRecordFileName, kStateRecord, kMadeFoldersRecord})
    if (name == own) return true;
  return false;
}

bool IsRealFolder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(fs::symlink_status(path, ignored));
}

// The kind of suite folder `entry` is, inside a folder of kind `kind` ("" the state folder),
// or nullptr when it is none.
const char* FolderKind(const std::string& kind, const fs::path& entry) {
  if (!IsRealFolder(entry)) return nullptr;
  if (kind.empty()) {
    for (const char* folder : kFolders)
      if (entry.filename() == folder) return folder;
  }
  return kind == "services" ? kRunFolder : nullptr;
}

// A named event's file: two bytes, signalled or not ('1', '0') and its reset ('m', 'a').
bool IsEventFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char bytes[3] = {};
  in.read(bytes, 3);
  return in.gcount() == 2 && (bytes[0] == '0' || bytes[0] == '1') &&
         (bytes[1] == 'm' || bytes[1] == 'a');
}

// Whether the suite's programs write `entry` in a folder of kind `kind`.
bool WrittenBySuite(const std::string& kind, const fs::path& entry) {
  std::error_code ignored;
  const auto status = fs::symlink_status(entry, ignored);
  const std::string name = entry.filename().string();
  if (kind.empty()) return IsSuitesFile(name) && !fs::is_directory(status);
  if (kind == kRunFolder)
    return !fs::is_directory(status) && service::RunFolder::IsRunStateFile(name);
  if (!fs::is_regular_file(status)) return false;
  if (kind == "eventlog") return entry.filename() == eventlog::EventLogFile({}).filename();
  if (kind == "netsend") return entry.filename() == netsend::MessageFile({}).filename();
  if (kind == "locks") return fs::file_size(entry, ignored) == 0;
  if (kind == "events") return IsEventFile(entry);
  // The lock each service's start takes.
  return kind == "services" && name.starts_with('.') && name.ends_with(".lock");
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
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Removes from `folder` (of kind `kind`) what the suite wrote there since `listed`, inside its
// own folders too, and each of those folders it left empty.
void RemoveWritten(const std::set<fs::path>& listed, const fs::path& folder,
                   const std::string& kind) {
  std::error_code ignored;
  for (const auto& entry : EntriesOf(folder)) {
    if (const char* inner = FolderKind(kind, entry)) {
      RemoveWritten(listed, entry, inner);
      if (!listed.count(entry.lexically_normal()) && fs::is_empty(entry, ignored))
        fs::remove(entry, ignored);
    } else if (!listed.count(entry.lexically_normal()) && WrittenBySuite(kind, entry)) {
      fs::remove(entry, ignored);
    }
  }
}

// The entries of `folder` (of kind `kind`) and of the suite's folders in it that `listed` does
// not hold, by their paths relative to `top`.
void NameUnlisted(const std::set<fs::path>& listed, const fs::path& top, const fs::path& folder,
                  const std::string& kind, std::vector<std::string>& names) {
  for (const auto& entry : EntriesOf(folder)) {
    if (const char* inner = FolderKind(kind, entry))
      NameUnlisted(listed, top, entry, inner, names);
    else if (!listed.count(entry.lexically_normal()))
      names.push_back(entry.lexically_relative(top).string());
  }
}

}  // namespace

void RemoveSuiteState(const InstalledFiles& before, const fs::path& folder) {
  if (IsRealFolder(folder)) RemoveWritten(Listed(before), folder, "");
}

std::vector<std::string> LeftSince(const InstalledFiles& before, const fs::path& folder) {
  std::vector<std::string> names;
  NameUnlisted(Listed(before), folder, folder, "", names);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> AddedSince(const InstalledFiles& before, const fs::path& folder) {
  const std::set<fs::path> listed = Listed(before);
  std::vector<std::string> added;
  for (const auto& entry : EntriesOf(folder))
    if (!listed.count(entry.lexically_normal())) added.push_back(entry.filename().string());
  return added;
}

std::optional<FolderMode> ReadFolderMode(const fs::path& record) {
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    FolderMode mode;
    if (fields >> word && word == kModeWord &&
        fields >> std::oct >> mode.mode >> std::dec >> mode.owner >> mode.group)
      return mode;
  }
  return std::nullopt;
}

}  // namespace cvd::packaging
