// The network map: a text file that describes a whole network for the browsers, so that tests
// and sites without Windows networking can be given the domains, computers, shares and names
// that a Windows network would report. With a map, the map is the whole network: nothing is
// asked of the real network or of the system resolver.
//
// Format (UTF-8 text; blank lines and lines starting with '#' or ';' are ignored; section
// kinds and keys ignore case; values run to the end of the line, trimmed):
//
//   [domain WORKGROUP]            a domain or workgroup; listed in file order
//   comment = Sales floor
//
//   [computer HOST1]              a computer; listed in its domain in file order
//   domain = WORKGROUP            its domain (made when first named; none: listed in no domain)
//   platform = 500                platform id (400 or 500; default 500)
//   version = 5.1                 major.minor as the computer reports it (default 0.0)
//   type = workstation | server   server type bits: numbers (0x8000) or names joined by '|':
//                                 workstation server sqlserver domain_ctrl domain_bakctrl
//                                 time_source domain_member print_server server_unix nt
//                                 server_nt master_browser windows cluster_nt
//   comment = File server         the server comment
//   address = 192.0.2.10          an IPv4 address; repeat the key for more (first is used)
//   registry-version = 4.10       the version its own registry states (default: none kept)
//   this-computer = yes           this computer (at most one; default: the host name)
//
//   [share \\HOST1\Docs]          a share of a computer named earlier or later in the file
//   type = disk                   number or disk | print | device | ipc, optionally | special
//   remark = Documents
//   path = C:\Docs
//   permissions = 0
//   max-uses = -1                 -1: unlimited
//   current-uses = 0
//   password =
//
//   [names]                       further names for the name service
//   printer1 = 192.0.2.50         one line per address; a name may have several lines
//
// Every mistake is refused with its line number: unknown sections or keys, numbers or
// addresses that do not read, repeated sections, a share of an unknown computer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netbrowse/network_browser.h"

namespace cvd::netbrowse {

struct MapComputer {
  ServerInfo server;  // server.name is the computer's name
  std::string domain;
  std::vector<in_addr> addresses;
  std::optional<std::string> registryVersion;
  std::vector<ShareInfo> shares;
};

struct NetworkMap {
  std::vector<DomainInfo> domains;  // `computers` filled from the computers' domains
  std::vector<MapComputer> computers;
  std::vector<std::pair<std::string, in_addr>> names;  // the [names] section, in file order
  std::string thisComputer;                            // empty when no computer is marked
};

// True with the map; false with "line N: what is wrong" in `error`.
bool ParseNetworkMap(std::string_view text, NetworkMap& out, std::string& error);
bool LoadNetworkMap(const std::filesystem::path& path, NetworkMap& out, std::string& error);

}  // namespace cvd::netbrowse
