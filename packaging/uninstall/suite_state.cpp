#include "packaging/uninstall/suite_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <sstream>

#include "platform/admin/admin.h"
#include "platform/eventlog/event_log.h"
#include "platform/netsend/net_send.h"
#include "platform/nofollow/folder.h"
#include "platform/nofollow/records.h"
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
// network messages and the radio collector's run lock; and the install's records.
constexpr std::initializer_list<const char*> kFolders = {
    "services", "events", "eventlog", "netsend", "locks", nofollow::kRecordsFolder};
// What the run folder of one service is called here, as a kind of folder.
constexpr const char* kRunFolder = "services/*";

bool IsRecord(const std::string& name) {
  for (const char* own : {admin::kRecordFileName, kStateRecord, kMadeFoldersRecord})
    if (name == own) return true;
  return false;
}

// In the state folder: the databases and the records earlier versions kept there.
bool IsSuitesFile(const std::string& name) {
  for (const char* database : kDatabases)
    for (const char* journal : kJournals)
      if (name == std::string(database) + journal) return true;
  return IsRecord(name);
}

// The kind of suite folder the entry `name` (`info`) is, inside a folder of kind `kind` (""
// the state folder), or nullptr when it is none.
const char* FolderKind(const std::string& kind, const std::string& name, const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return nullptr;
  if (kind.empty()) {
    for (const char* folder : kFolders)
      if (name == folder) return folder;
  }
  return kind == "services" ? kRunFolder : nullptr;
}

// A named event's file: two bytes, signalled or not ('1', '0') and its reset ('m', 'a').
bool IsEventFile(const std::string& bytes) {
  return bytes.size() == 2 && (bytes[0] == '0' || bytes[0] == '1') &&
         (bytes[1] == 'm' || bytes[1] == 'a');
}

// Whether the suite's programs write the entry `name` (`info`) of `folder`, of kind `kind`.
bool WrittenBySuite(const std::string& kind, const nofollow::Folder& folder,
                    const std::string& name, const struct stat& info) {
  if (kind.empty()) return IsSuitesFile(name) && !S_ISDIR(info.st_mode);
  if (kind == kRunFolder) return !S_ISDIR(info.st_mode) && service::RunFolder::IsRunStateFile(name);
  if (!S_ISREG(info.st_mode)) return false;
  if (kind == nofollow::kRecordsFolder) return IsRecord(name);
  if (kind == "eventlog") return name == eventlog::EventLogFile({}).filename().string();
  if (kind == "netsend") return name == netsend::MessageFile({}).filename().string();
  if (kind == "locks") return info.st_size == 0;
  if (kind == "events") return IsEventFile(folder.read(name, 3).value_or(""));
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

// Removes from `folder` (at `path`, of kind `kind`) what the suite wrote there since `listed`,
// inside its own folders too, and each of those folders it left empty. The administrators'
// group writes these folders: each is held by a descriptor opened without following a link,
// and each entry looked at, read and removed relative to it, so that an entry swapped for a
// link meanwhile is passed over or removed itself, never followed.
void RemoveWritten(const std::set<fs::path>& listed, const nofollow::Folder& folder,
                   const fs::path& path, const std::string& kind) {
  for (const auto& name : folder.names()) {
    const fs::path entry = path / name;
    auto info = folder.statusOf(name);
    if (!info) continue;
    if (const char* inner = FolderKind(kind, name, *info)) {
      if (auto held = folder.open(name); held.valid()) RemoveWritten(listed, held, entry, inner);
      // Only when empty.
      if (!listed.count(entry.lexically_normal())) folder.removeFolder(name);
    } else if (!listed.count(entry.lexically_normal()) &&
               WrittenBySuite(kind, folder, name, *info)) {
      folder.remove(name);
    }
  }
}

// The entries of `folder` (of kind `kind`) and of the suite's folders in it that `listed` does
// not hold, by their paths relative to `top`.
void NameUnlisted(const std::set<fs::path>& listed, const fs::path& top, const fs::path& folder,
                  const std::string& kind, std::vector<std::string>& names) {
  for (const auto& entry : EntriesOf(folder)) {
    std::error_code ignored;
    struct stat info {};
    info.st_mode = fs::is_directory(fs::symlink_status(entry, ignored)) ? S_IFDIR : S_IFREG;
    if (const char* inner = FolderKind(kind, entry.filename().string(), info))
      NameUnlisted(listed, top, entry, inner, names);
    else if (!listed.count(entry.lexically_normal()))
      names.push_back(entry.lexically_relative(top).string());
  }
}

// The state folder's record, line by line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the record is in the present format, its paths escaped.
bool PresentFormat(const std::vector<std::string>& lines) {
  return !lines.empty() && lines.front() == kStateFormat;
}

// A path as written in the record, read back: "\\" is a backslash, "\n" a line break.
std::string Unescaped(const std::string& line) {
  std::string path;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '\\' || line[at + 1] == 'n')) {
      path += line[++at] == 'n' ? '\n' : '\\';
    } else {
      path += line[at];
    }
  }
  return path;
}

}  // namespace

void RemoveSuiteState(const InstalledFiles& before, const fs::path& folder) {
  if (auto held = nofollow::Folder::Open(folder); held.valid())
    RemoveWritten(Listed(before), held, folder, "");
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

std::optional<FolderMode> ReadFolderMode(const std::string& record) {
  const auto lines = Lines(record);
  // Its fixed place: after the folder, or last in an earlier install's record.
  std::string line;
  if (PresentFormat(lines))
    line = lines.size() > 2 ? lines[2] : "";
  else if (!lines.empty())
    line = lines.back();
  std::istringstream fields(line);
  std::string word;
  FolderMode mode;
  if (fields >> word && word == kModeWord &&
      fields >> std::oct >> mode.mode >> std::dec >> mode.owner >> mode.group)
    return mode;
  return std::nullopt;
}

void ReadStateRecord(const std::string& record, InstalledFiles& into) {
  const auto lines = Lines(record);
  if (!PresentFormat(lines)) return ReadRecordText(record, into);
  for (const auto& line : lines)
    if (line.starts_with('/')) ReadRecordLine(Unescaped(line), into);
}

}  // namespace cvd::packaging
