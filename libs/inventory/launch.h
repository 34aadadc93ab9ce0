// Programs the library starts for its callers: the file manager on a share and the web
// browser on the maker's site. Both start detached from an argument vector, never a shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/inventory/settings.h"
#include "platform/process/process.h"

namespace cvd::inventory {

// Starts a program detached; a Win32 result (kErrorSuccess when it started).
using Launcher =
    std::function<long(const std::vector<std::string>& argv, const process::StartOptions& options)>;

// process::StartDetached.
Launcher DetachedLauncher();

// The desktop's opener, which shows a network share in the user's file manager.
inline constexpr const char* kFileManagerOpener = "/usr/bin/xdg-open";

// "smb://server/share" for \\server\share; characters other than letters, digits and
// "-._~$" are percent-encoded, so a name can never add a path, query or host of its own.
std::string ShareUrl(std::string_view server, std::string_view share);

// cvdConnectSystem: the opener on the share, from the root folder. False when a name is
// missing or the program cannot be started.
bool OpenShare(const Launcher& launch, const char* server, const char* share);

// cvdGoToWebSite: the browser named in the registry on the maker's web site.
bool OpenWebSite(const Launcher& launch, const SuiteSettings& settings);

}  // namespace cvd::inventory
