/*
 * Turns smb.conf text into a workgroup and a list of shares in one pass over its lines. Each
 * section header sets the state, global and share, that the parameters below it act on; in [homes]
 * and [printers] both are unset, so their parameters are dropped. ReadSambaConfig leaves present
 * false when the file cannot be opened.
 */
#include "platform/netbrowse/samba_config.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/netbrowse/ini_text.h"
#include "platform/netbrowse/names.h"

namespace cvd::netbrowse {
namespace {

// "Max Connections" and "maxconnections" are one parameter to Samba.
std::string ParameterName(std::string_view key) {
  // "Max Connections" becomes MAXCONNECTIONS, so the names compared in ParseSambaConfig must be
  // upper case without blanks or underscores.
  std::string name;
  for (char c : UpperCase(key))
    if (c != ' ' && c != '\t' && c != '_') name += c;
  return name;
}

bool IsYes(std::string_view value) {
  return EqualsIgnoringCase(value, "yes") || EqualsIgnoringCase(value, "true") || value == "1";
}

}  // namespace

SambaConfig ParseSambaConfig(std::string_view text) {
  SambaConfig config;
  config.present = true;
  ShareInfo* share = nullptr;
  bool global = false;
  for (const IniLine& line : ReadIniLines(text, true)) {
    if (line.malformed) continue;
    if (line.isSection) {
      global = EqualsIgnoringCase(line.section, "global");
      share = nullptr;
      if (global || EqualsIgnoringCase(line.section, "homes") ||
          EqualsIgnoringCase(line.section, "printers"))
        continue;
      config.shares.push_back(ShareInfo{});
      // Points into the vector, so it is good only until the next push_back; each header resets it
      // before that.
      share = &config.shares.back();
      share->name = line.section;
      continue;
    }
    std::string name = ParameterName(line.key);
    if (global && name == "WORKGROUP") config.workgroup = line.value;
    if (!share) continue;
    if (name == "PATH" || name == "DIRECTORY") share->path = line.value;
    if (name == "COMMENT") share->remark = line.value;
    if ((name == "PRINTABLE" || name == "PRINTOK") && IsYes(line.value))
      share->type = share_type::kPrintQueue;
    if (name == "MAXCONNECTIONS") {
      int limit = 0;
      auto [end, error] =
          std::from_chars(line.value.data(), line.value.data() + line.value.size(), limit);
      // Zero, a negative number or text that is no number keeps the default maxUses.
      if (error == std::errc() && limit > 0) share->maxUses = limit;
    }
  }
  return config;
}

SambaConfig ReadSambaConfig(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return SambaConfig{};
  std::stringstream text;
  text << file.rdbuf();
  return ParseSambaConfig(text.str());
}

}  // namespace cvd::netbrowse
