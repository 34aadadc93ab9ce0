/*
 * Finds the suite's registry values and shared folders, and removes files without reporting
 * failures. The folder functions ask the registry first through ReadText, which gives nothing for
 * an empty value, so an empty entry falls through to the environment just as a missing one does.
 * Shortcut builds file names below such a folder.
 */
#include "libs/insthooks/install_paths.h"

#include <cstdlib>

namespace cvd::insthooks {

std::optional<std::string> ReadText(const reg::Registry& registry, std::string_view key,
                                    std::string_view value) {
  reg::Key open;
  if (registry.openKey(reg::Hive::LocalMachine, key, reg::access::kQueryValue, open) != 0)
    return std::nullopt;
  reg::Value data;
  if (open.query(value, data) != 0) return std::nullopt;
  auto text = data.text();
  if (!text || text->empty()) return std::nullopt;
  return text;
}

bool Exists(const reg::Registry& registry, std::string_view key, std::string_view value) {
  reg::Key open;
  if (registry.openKey(reg::Hive::LocalMachine, key, reg::access::kQueryValue, open) != 0)
    return false;
  // An empty value name asks for the key alone, which the successful open has already answered.
  if (value.empty()) return true;
  reg::Value data;
  return open.query(value, data) == 0;
}

namespace {

// Unset and empty variables look the same to the callers.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::filesystem::path CommonProgramsFolder(const reg::Registry& registry) {
  if (auto folder = ReadText(registry, kShellFoldersKey, "Common Programs")) return *folder;
  std::string dirs = Environment("XDG_DATA_DIRS");
  // Without a colon find gives npos and the whole text is taken; a list that starts with a colon
  // has an empty first entry and gets the default.
  std::string first = dirs.substr(0, dirs.find(':'));
  if (first.empty()) first = "/usr/local/share";
  return std::filesystem::path(first) / "applications";
}

std::filesystem::path CommonDesktopFolder(const reg::Registry& registry) {
  if (auto folder = ReadText(registry, kShellFoldersKey, "Common Desktop")) return *folder;
  std::string desktop = Environment("XDG_DESKTOP_DIR");
  if (!desktop.empty()) return desktop;
  return std::filesystem::path(Environment("HOME")) / "Desktop";
}

std::filesystem::path Shortcut(const std::filesystem::path& folder, std::string_view name) {
  // The suffix is appended as text because replace_extension would turn "Kx 1.2" into "Kx
  // 1.desktop".
  return folder / (std::string(name) + ".desktop");
}

void RemoveFile(const std::filesystem::path& path) {
  std::error_code ignored;
  // remove would also delete an empty folder, so folders are held back here. symlink_status does
  // not follow links, so a link to a folder counts as a file and the link itself goes.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored)))
    std::filesystem::remove(path, ignored);
}

void RemoveIfEmpty(const std::filesystem::path& folder) {
  std::error_code ignored;
  // A link to an empty folder is left alone, and when is_empty fails it answers false, which keeps
  // the folder.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, ignored)) &&
      std::filesystem::is_empty(folder, ignored))
    std::filesystem::remove(folder, ignored);
}

}  // namespace cvd::insthooks
