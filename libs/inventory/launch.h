// Programs the library hands a request to for its callers: the desktop's opener on a share and
// the web browser on the maker's site. Each starts from an argument vector, never a shell, and
// is waited for as the windows wait for a hand-off (ui/launcher.h), so that one that could not
// take the request on is known.
#pragma once

#include <string>
#include <string_view>

#include "libs/inventory/settings.h"
#include "ui/launcher.h"

namespace cvd::inventory {

// "smb://server/share" for \\server\share; characters other than letters, digits and
// "-._~$" are percent-encoded, so a name can never add a path, query or host of its own.
std::string ShareUrl(std::string_view server, std::string_view share);

// cvdConnectSystem: the desktop's opener (xdg-open, found along PATH) on the share, from the
// root folder. False when a name is missing, the opener cannot be started or it ends with an
// error within the wait (3: no file manager for smb://); one still running then has it.
bool OpenShare(ui::Launcher& launcher, const char* server, const char* share);

// cvdGoToWebSite: the browser named in the registry on the maker's web site. False when none
// is named, or it cannot be started or ends with an error within the wait.
bool OpenWebSite(ui::Launcher& launcher, const SuiteSettings& settings);

}  // namespace cvd::inventory
