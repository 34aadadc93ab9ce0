// What the browsers take from a local Samba configuration (smb.conf): the workgroup and the
// shares it offers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netbrowse/network_browser.h"

namespace cvd::netbrowse {

struct SambaConfig {
  bool present = false;   // the file was read
  std::string workgroup;  // "" when not set
  std::vector<ShareInfo> shares;
};

// Sections other than [global], [homes] and [printers] are shares: "path", "comment" (the
// remark), "printable" (a print queue) and "max connections" (0: unlimited) are read. Samba's
// own rules hold for names: case and blanks in parameter names do not matter.
SambaConfig ParseSambaConfig(std::string_view text);
SambaConfig ReadSambaConfig(const std::filesystem::path& path);

}  // namespace cvd::netbrowse
