/*
 * Reads the line-per-path records an install leaves, then removes what they list or reports what
 * this account could not change. All reading ends in ReadRecordLine, so one place decides whether
 * a path counts as a file or a folder. RemoveInstalled drops filesystem errors and returns
 * nothing, so NotWritable has to be asked beforehand to learn of a refusal.
 */
#include "packaging/uninstall/installed_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace cvd::packaging {

namespace fs = std::filesystem;

void ReadRecord(const fs::path& record, InstalledFiles& into) {
  std::ifstream in(record);
  ReadRecordText({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, into);
}

void ReadRecordText(const std::string& text, InstalledFiles& into) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) ReadRecordLine(line, into);
}

void ReadRecordLine(const std::string& line, InstalledFiles& into) {
  // Also turns away the empty line, which back() below must not be given. For "/opt/x/" the path
  // ends in an empty component, and parent_path() drops just that, leaving "/opt/x".
  if (!line.starts_with('/')) return;
  if (line.back() == '/')
    into.folders.push_back(fs::path(line).parent_path());
  else
    into.files.push_back(line);
}

namespace {

// Compares whole components, so /opt/ab is not inside /opt/a, while a folder is inside itself.
// Both paths must be lexically normal, as ".." is not resolved here.
bool Inside(const fs::path& path, const fs::path& folder) {
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

}  // namespace

std::string ReadMadeFolders(const std::string& record, const fs::path& state,
                            const fs::path& prefix, InstalledFiles& into) {
  // Collected apart, so that a refusal halfway leaves `into` untouched.
  InstalledFiles read;
  ReadRecordText(record, read);
  if (!read.files.empty()) return "names a file, " + read.files.front().string();
  for (const auto& folder : read.folders) {
    const fs::path normal = folder.lexically_normal();
    // With state /var/lib/x and prefix /opt/x, /var/lib passes as above the state folder and
    // /opt/x/share as inside the prefix; /var/log fails all four tests.
    if (!Inside(normal, state.lexically_normal()) && !Inside(state.lexically_normal(), normal) &&
        !Inside(normal, prefix.lexically_normal()) && !Inside(prefix.lexically_normal(), normal))
      return "names " + folder.string() +
             "/, which is neither in or above the state folder nor in or above the installation";
  }
  into.folders.insert(into.folders.end(), read.folders.begin(), read.folders.end());
  return {};
}

void RemoveInstalled(const InstalledFiles& installed) {
  std::error_code ignored;
  // symlink_status does not follow links, so a link to a folder is removed as a link.
  for (const auto& file : installed.files)
    if (!fs::is_directory(fs::symlink_status(file, ignored))) fs::remove(file, ignored);
  std::set<fs::path> folders;
  for (const auto& folder : installed.folders) folders.insert(folder.lexically_normal());
  // Deepest first: a folder is empty only once the folders in it are gone.
  std::vector<fs::path> order(folders.begin(), folders.end());
  // Depth is the number of components: /a/b/c has four with the root and goes before /a/b with
  // three.
  std::sort(order.begin(), order.end(), [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const auto& folder : order)
    if (fs::is_directory(fs::symlink_status(folder, ignored)) && fs::is_empty(folder, ignored))
      fs::remove(folder, ignored);
}

std::vector<fs::path> CachedIconThemes(const InstalledFiles& installed) {
  std::set<fs::path> themes;
  std::error_code ignored;
  for (const auto& file : installed.files) {
    if (file.extension() != ".png") continue;
    // From hicolor/48x48/apps/x.png the three steps give apps, 48x48, then hicolor.
    const fs::path theme = file.parent_path().parent_path().parent_path();
    if (fs::is_regular_file(theme / "icon-theme.cache", ignored) &&
        fs::is_regular_file(theme / "index.theme", ignored))
      themes.insert(theme);
  }
  return {themes.begin(), themes.end()};
}

std::vector<fs::path> NotWritable(const InstalledFiles& installed,
                                  const std::vector<fs::path>& rewritten) {
  std::set<fs::path> folders;
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& file : installed.files)
    if (fs::exists(fs::symlink_status(file, ignored))) folders.insert(file.parent_path());
  for (const auto& path : rewritten) {
    auto status = fs::symlink_status(path, ignored);
    if (!fs::exists(status)) continue;
    if (fs::is_directory(status)) {
      folders.insert(path);
      continue;
    }
    files.push_back(path);
    folders.insert(path.parent_path());
  }
  std::vector<fs::path> denied;
  // Removing or making an entry takes both write and search permission on its folder. access()
  // judges by the real user ID.
  for (const auto& folder : folders)
    if (access(folder.c_str(), W_OK | X_OK) != 0) denied.push_back(folder);
  for (const auto& file : files)
    if (access(file.c_str(), W_OK) != 0) denied.push_back(file);
  return denied;
}

}  // namespace cvd::packaging
