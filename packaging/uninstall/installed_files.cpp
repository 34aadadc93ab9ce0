#include "packaging/uninstall/installed_files.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

namespace cvd::packaging {

namespace fs = std::filesystem;

void ReadRecord(const fs::path& record, InstalledFiles& into) {
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line.back() == '/')
      into.folders.push_back(fs::path(line).parent_path());
    else
      into.files.push_back(line);
  }
}

namespace {

bool Inside(const fs::path& path, const fs::path& folder) {
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

}  // namespace

void RemoveInstalled(const InstalledFiles& installed, const fs::path& prefix) {
  std::error_code ignored;
  const fs::path root = prefix.lexically_normal();
  std::set<fs::path> folders;
  for (const auto& file : installed.files) {
    if (!fs::is_directory(fs::symlink_status(file, ignored))) fs::remove(file, ignored);
    for (fs::path up = file.parent_path().lexically_normal();
         Inside(up, root) && up != up.root_path(); up = up.parent_path())
      folders.insert(up);
  }
  for (const auto& folder : installed.folders) folders.insert(folder.lexically_normal());
  // Deepest first: a folder is empty only once the folders in it are gone.
  std::vector<fs::path> order(folders.begin(), folders.end());
  std::sort(order.begin(), order.end(), [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const auto& folder : order)
    if (fs::is_directory(fs::symlink_status(folder, ignored)) && fs::is_empty(folder, ignored))
      fs::remove(folder, ignored);
}

namespace {

void RemoveAdded(const std::set<fs::path>& before, const fs::path& folder) {
  std::error_code ignored;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ignored), end; !ignored && it != end;
       it.increment(ignored))
    entries.push_back(it->path());
  for (const auto& entry : entries) {
    if (!before.count(entry.lexically_normal()))
      fs::remove_all(entry, ignored);
    else if (fs::is_directory(fs::symlink_status(entry, ignored)))
      RemoveAdded(before, entry);
  }
}

}  // namespace

void RemoveAddedSince(const InstalledFiles& before, const fs::path& folder) {
  std::set<fs::path> listed;
  for (const auto& file : before.files) listed.insert(file.lexically_normal());
  for (const auto& kept : before.folders) listed.insert(kept.lexically_normal());
  std::error_code ignored;
  if (fs::is_directory(fs::symlink_status(folder, ignored))) RemoveAdded(listed, folder);
}

}  // namespace cvd::packaging
