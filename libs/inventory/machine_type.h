// The operating-system code of a computer (System_Table.System_Type) from what it reports.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/netbrowse/network_browser.h"

namespace cvd::inventory {

// Platform 400: 4.0 gives 2, 4.10 gives 3, anything else 13. Platform 500, tested in this
// order: a major version above 4 (5.0: 7 for a server or domain controller, else 6; later:
// 12 for a server or domain controller, else 10), the cluster flag (9), the NT flag (5 for a
// server or domain controller, else 4); none of these leaves 0. False, with 0, for any
// other platform.
bool DecodeMachineType(int platform, int major, int minor, std::uint32_t serverType, int& code);

// The same, except that when `minor` is 0 and a computer is named, the minor version is first
// read from the version that computer's own registry states (0 when it cannot be read).
bool DecodeMachineType(const netbrowse::NetworkBrowser& browser, int platform, int major, int minor,
                       std::uint32_t serverType, int& code, std::string_view computer);

// The number after the first period of a version text ("4.10" gives 10); 0 when there is none.
int MinorVersionOf(std::string_view version);

}  // namespace cvd::inventory
