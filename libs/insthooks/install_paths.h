// Where the installed products keep their files and shortcuts: the registry keys of the
// suite, and the shared menu and desktop folders in which shortcuts are .desktop files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace cvd::insthooks {

inline constexpr const char* kManagerKey = "SOFTWARE\\Halcyra\\Marlowen\\Manager";
inline constexpr const char* kViewerKey = "SOFTWARE\\Halcyra\\Marlowen\\KxViewer";
inline constexpr const char* kSuiteKey = "SOFTWARE\\Halcyra\\Corvida";
inline constexpr const char* kExplorerKey = "SOFTWARE\\Halcyra\\cvdExplorer";
inline constexpr const char* kShellFoldersKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A REG_SZ value of an HKLM key; nothing when the key or value is missing or empty.
std::optional<std::string> ReadText(const reg::Registry& registry, std::string_view key,
                                    std::string_view value);
// True when the HKLM key exists (and, with a value name, holds that value).
bool Exists(const reg::Registry& registry, std::string_view key, std::string_view value = {});

// The shared menu folder ("Common Programs"): the registry value when set up, else the
// applications folder of the first entry of XDG_DATA_DIRS (/usr/local/share by default).
std::filesystem::path CommonProgramsFolder(const reg::Registry& registry);
// The shared desktop ("Common Desktop"): the registry value, else XDG_DESKTOP_DIR, else
// ~/Desktop.
std::filesystem::path CommonDesktopFolder(const reg::Registry& registry);

// A shortcut's file: "Corvida/Help" becomes <folder>/Corvida/Help.desktop.
std::filesystem::path Shortcut(const std::filesystem::path& folder, std::string_view name);

// Removes a file; missing files and failures are passed over.
void RemoveFile(const std::filesystem::path& path);
// Removes a folder when it is empty; anything else is passed over.
void RemoveIfEmpty(const std::filesystem::path& folder);

}  // namespace cvd::insthooks
