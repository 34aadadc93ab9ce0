/*
 * Reads the map text in one pass over its lines, then ties the pieces together. A section header
 * selects the current section and the value lines after it fill that section's entry. Shares wait
 * in a list until the last line, since their computer may come later, and the domains' computer
 * lists are filled after that. The first mistake stops the reading, and the caller's map is
 * replaced only when everything succeeded.
 */
#include "platform/netbrowse/network_map.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/netbrowse/ini_text.h"
#include "platform/netbrowse/names.h"

namespace cvd::netbrowse {
namespace {

struct NamedBit {
  const char* name;
  std::uint32_t bits;
};

constexpr NamedBit kServerTypeNames[] = {
    {"workstation", server_type::kWorkstation},
    {"server", server_type::kServer},
    {"sqlserver", server_type::kSqlServer},
    {"domain_ctrl", server_type::kDomainController},
    {"domain_bakctrl", server_type::kBackupController},
    {"time_source", server_type::kTimeSource},
    {"domain_member", server_type::kDomainMember},
    {"print_server", server_type::kPrintQueueServer},
    {"server_unix", server_type::kServerUnix},
    {"nt", server_type::kNt},
    {"server_nt", server_type::kServerNt},
    {"master_browser", server_type::kMasterBrowser},
    {"windows", server_type::kWindows},
    {"cluster_nt", server_type::kClusterNt},
};

constexpr NamedBit kShareTypeNames[] = {
    {"disk", share_type::kDisk},       {"print", share_type::kPrintQueue},
    {"device", share_type::kDevice},   {"ipc", share_type::kIpc},
    {"special", share_type::kSpecial},
};

// Accepts decimal or 0x-prefixed hexadecimal and demands that the whole text is used, so "12a",
// "0x" and "" are refused, as is a number too large for the type. A minus sign reads only into
// signed types, which is how max-uses takes -1.
template <typename Number>
bool ReadNumber(std::string_view text, Number& out) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2), base = 16;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "name | name | 0x10": the bits of every part joined.
template <std::size_t N>
bool ReadBits(std::string_view text, const NamedBit (&names)[N], std::uint32_t& out) {
  // Each turn takes the text up to the next bar, tries it as a number and then as a name.
  // "workstation | 0x8000" gives 0x1 | 0x8000 = 0x8001. An empty part, as after a trailing bar, is
  // neither and fails the whole value.
  out = 0;
  while (true) {
    std::size_t bar = text.find('|');
    std::string part = Trim(text.substr(0, bar));
    std::uint32_t bits = 0;
    bool known = ReadNumber(part, bits);
    for (const auto& n : names)
      if (!known && EqualsIgnoringCase(part, n.name)) bits = n.bits, known = true;
    if (!known) return false;
    out |= bits;
    if (bar == std::string_view::npos) return true;
    text.remove_prefix(bar + 1);
  }
}

// The parts are separate whole numbers, not a decimal fraction: "4.10" gives major 4, minor 10.
// "5" gives minor 0, and "5.1.2" fails because "1.2" is not a whole number.
bool ReadVersion(std::string_view text, std::uint32_t& major, std::uint32_t& minor) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return ReadNumber(text, major) && (minor = 0, true);
  return ReadNumber(text.substr(0, dot), major) && ReadNumber(text.substr(dot + 1), minor);
}

bool ReadYes(std::string_view text, bool& out) {
  for (const char* yes : {"yes", "true", "1"})
    if (EqualsIgnoringCase(text, yes)) return out = true, true;
  for (const char* no : {"no", "false", "0"})
    if (EqualsIgnoringCase(text, no)) return out = false, true;
  return false;
}

// Good for one read only: the pending shares and declared domains are not cleared between reads,
// so ParseNetworkMap makes a new reader each time.
class MapReader {
 public:
  bool read(std::string_view text, NetworkMap& map, std::string& error) {
    map_ = NetworkMap{};
    for (const IniLine& line : ReadIniLines(text, false)) {
      line_ = line.number;
      bool ok = line.malformed   ? fail("neither a [section] nor a name = value line")
                : line.isSection ? openSection(line.section)
                                 : setValue(line.key, line.value);
      if (!ok) {
        error = "line " + std::to_string(line_) + ": " + problem_;
        return false;
      }
    }
    // These errors carry the line of the share's own section, because line_ already stands at the
    // last line by now.
    if (!attachShares()) {
      error = problem_;
      return false;
    }
    // Done last, when each computer's domain is final, so a repeated domain key lists the computer
    // only under the last value. Walking the computers in order gives each domain its members in
    // file order.
    for (const auto& computer : map_.computers) {
      if (computer.domain.empty()) continue;
      domain(computer.domain).computers.push_back(computer.server.name);
    }
    map = std::move(map_);
    return true;
  }

 private:
  enum class Section { None, Domain, Computer, Share, Names };

  // Returns false so that callers can record the problem and give up in one expression.
  bool fail(std::string what) {
    problem_ = std::move(what);
    return false;
  }

  // Finds the domain or appends it, so domains are listed in order of first mention and keep that
  // spelling. The reference holds only until another domain is added, since the vector may move
  // its elements.
  DomainInfo& domain(std::string_view name) {
    for (auto& d : map_.domains)
      if (EqualsIgnoringCase(d.name, name)) return d;
    map_.domains.push_back(DomainInfo{std::string(name), "", {}});
    return map_.domains.back();
  }

  MapComputer* computer(std::string_view name) {
    for (auto& c : map_.computers)
      if (EqualsIgnoringCase(c.server.name, name)) return &c;
    return nullptr;
  }

  bool openSection(const std::string& header) {
    // Splits at the first blank only, so a name may contain blanks itself: "domain Sales floor"
    // gives kind "domain" and name "Sales floor".
    std::size_t blank = header.find_first_of(" \t");
    std::string kind = header.substr(0, blank);
    std::string name =
        blank == std::string::npos ? "" : Trim(std::string_view(header).substr(blank));
    if (EqualsIgnoringCase(kind, "names")) {
      section_ = Section::Names;
      return name.empty() || fail("[names] takes no name");
    }
    if (name.empty()) return fail("section [" + header + "] needs a name");
    if (EqualsIgnoringCase(kind, "domain")) {
      // A computer's domain key may already have created this domain, so its presence in
      // map_.domains does not prove a second description. This set holds only domains that had
      // their own section, in upper case to ignore case.
      if (!declaredDomains_.insert(UpperCase(name)).second)
        return fail("domain " + name + " is described twice");
      domain(name);
      section_ = Section::Domain;
      current_ = name;
      return true;
    }
    if (EqualsIgnoringCase(kind, "computer")) {
      // A backslash in a name would break look-ups, which strip leading ones, and share names,
      // which are split at the first one after the computer.
      if (name.find_first_of("\\/") != std::string::npos || computer(name))
        return fail("computer " + name + " is described twice or has a bad name");
      MapComputer added;
      added.server.name = name;
      map_.computers.push_back(std::move(added));
      section_ = Section::Computer;
      current_ = name;
      return true;
    }
    if (EqualsIgnoringCase(kind, "share")) {
      std::string_view unc = name;
      // For \\HOST1\Docs the search runs on HOST1\Docs and finds position 5, which leaves HOST1 as
      // the computer and Docs as the share.
      std::size_t slash = ComputerPart(unc).find('\\');
      if (!unc.starts_with("\\\\") || slash == std::string_view::npos || slash == 0)
        return fail("a share is named \\\\computer\\share");
      std::string_view rest = ComputerPart(unc);
      shares_.push_back({line_, std::string(rest.substr(0, slash)), ShareInfo{}});
      shares_.back().share.name = std::string(rest.substr(slash + 1));
      if (shares_.back().share.name.empty()) return fail("the share has no name");
      section_ = Section::Share;
      return true;
    }
    return fail("unknown section [" + header + "]");
  }

  bool setValue(const std::string& key, const std::string& value) {
    auto is = [&](const char* name) { return EqualsIgnoringCase(key, name); };
    auto bad = [&] { return fail("bad value for " + key + ": " + value); };
    switch (section_) {
      case Section::None:
        return fail("a value before the first section");
      case Section::Names: {
        std::optional<in_addr> address = ParseDotted(value);
        if (!address) return bad();
        map_.names.emplace_back(key, *address);
        return true;
      }
      case Section::Domain:
        if (!is("comment")) return fail("unknown key " + key);
        domain(current_).comment = value;
        return true;
      case Section::Share:
        return setShareValue(shares_.back().share, key, value);
      case Section::Computer:
        break;
    }
    // Cannot be null: openSection enters this section only after adding a computer named current_,
    // and none is removed while reading.
    MapComputer& c = *computer(current_);
    if (is("domain")) {
      c.domain = value;
      // Creates the domain at its first mention, which fixes its place in the list. An empty value
      // leaves the computer in no domain.
      if (!value.empty()) domain(value);
    } else if (is("platform")) {
      if (!ReadNumber(value, c.server.platformId)) return bad();
    } else if (is("version")) {
      if (!ReadVersion(value, c.server.versionMajor, c.server.versionMinor)) return bad();
    } else if (is("type")) {
      if (!ReadBits(value, kServerTypeNames, c.server.type)) return bad();
    } else if (is("comment")) {
      c.server.comment = value;
    } else if (is("address")) {
      std::optional<in_addr> address = ParseDotted(value);
      if (!address) return bad();
      c.addresses.push_back(*address);
    } else if (is("registry-version")) {
      c.registryVersion = value;
    } else if (is("this-computer")) {
      bool yes = false;
      if (!ReadYes(value, yes)) return bad();
      // Marking the same computer again is accepted; marking a second one is not.
      if (yes && !map_.thisComputer.empty() && !EqualsIgnoringCase(map_.thisComputer, current_))
        return fail("only one computer can be this computer");
      if (yes) map_.thisComputer = current_;
    } else {
      return fail("unknown key " + key);
    }
    return true;
  }

  bool setShareValue(ShareInfo& share, const std::string& key, const std::string& value) {
    auto is = [&](const char* name) { return EqualsIgnoringCase(key, name); };
    bool ok = true;
    if (is("type"))
      ok = ReadBits(value, kShareTypeNames, share.type);
    else if (is("remark"))
      share.remark = value;
    else if (is("path"))
      share.path = value;
    else if (is("password"))
      share.password = value;
    else if (is("permissions"))
      ok = ReadNumber(value, share.permissions);
    else if (is("max-uses"))
      ok = ReadNumber(value, share.maxUses);
    else if (is("current-uses"))
      ok = ReadNumber(value, share.currentUses);
    else
      return fail("unknown key " + key);
    return ok || fail("bad value for " + key + ": " + value);
  }

  // Runs after all lines are read, so a share may precede its computer. Each computer receives its
  // shares in file order.
  bool attachShares() {
    for (auto& s : shares_) {
      MapComputer* owner = computer(s.computer);
      if (!owner)
        return fail("line " + std::to_string(s.line) + ": share of unknown computer " + s.computer);
      owner->shares.push_back(std::move(s.share));
    }
    return true;
  }

  struct PendingShare {
    // Line of the section header, kept for the error about an unknown computer.
    int line;
    std::string computer;
    ShareInfo share;
  };

  NetworkMap map_;
  Section section_ = Section::None;
  // Held as a name and looked up again for each value, because a pointer into the vectors would
  // dangle once they grow.
  std::string current_;
  std::set<std::string> declaredDomains_;
  std::vector<PendingShare> shares_;
  int line_ = 0;
  std::string problem_;
};

}  // namespace

bool ParseNetworkMap(std::string_view text, NetworkMap& out, std::string& error) {
  return MapReader().read(text, out, error);
}

bool LoadNetworkMap(const std::filesystem::path& path, NetworkMap& out, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read the network map " + path.string();
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  if (ParseNetworkMap(text.str(), out, error)) return true;
  // Puts the path before the parser's message, giving "path: line N: problem".
  error = path.string() + ": " + error;
  return false;
}

}  // namespace cvd::netbrowse
