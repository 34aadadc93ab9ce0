/*
 * Finds programs by trying paths against the file system. SearchProgram lists the candidate
 * folders first and then returns the first match that passes IsProgram; nothing is kept between
 * calls, so a changed current folder or PATH takes effect at once.
 */
#include "platform/process/program_path.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace cvd::process {

namespace fs = std::filesystem;

std::optional<fs::path> OwnProgram() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self;
}

namespace {

bool IsProgram(const fs::path& file) {
  std::error_code error;
  // Folders can carry the execute permission too, so access() alone would accept them.
  return fs::is_regular_file(file, error) && access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> SearchProgram(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    if (IsProgram(fs::path(name))) return fs::path(name);
    return std::nullopt;
  }
  std::vector<fs::path> folders;
  if (auto self = OwnProgram()) folders.push_back(self->parent_path());
  std::error_code error;
  folders.push_back(fs::current_path(error));
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "";
  // The bound is <= so that a trailing colon counts: "/a:" has size 3, and start 3 yields "", the
  // current folder.
  for (std::size_t start = 0; path != nullptr && start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    folders.push_back(folder.empty() ? fs::current_path(error) : fs::path(folder));
    start = end + 1;
  }
  for (const auto& folder : folders) {
    // current_path gives an empty path when it fails.
    if (folder.empty()) continue;
    fs::path file = folder / name;
    if (IsProgram(file)) return file;
  }
  return std::nullopt;
}

}  // namespace cvd::process
