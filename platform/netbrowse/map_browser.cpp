/*
 * Looks answers up in a NetworkMap that is taken over at construction and that no method here
 * changes. Questions about one computer go through find(), whose null result becomes
 * kErrorBadNetPath. The two name service calls scan the map themselves, computers before the extra
 * names, and fail with kErrorHostNotFound.
 */
#include "platform/netbrowse/map_browser.h"

#include "platform/netbrowse/local_browser.h"
#include "platform/netbrowse/names.h"

namespace cvd::netbrowse {

MapBrowser::MapBrowser(NetworkMap map) : map_(std::move(map)) {}

std::string MapBrowser::localComputerName() const {
  return map_.thisComputer.empty() ? HostComputerName() : map_.thisComputer;
}

const MapComputer* MapBrowser::find(std::string_view computer) const {
  // From here on `computer` is a view, so `local` is declared outside the `if` to keep the host
  // name's characters alive through both searches.
  computer = ComputerPart(computer);
  std::string local;
  if (computer.empty()) computer = local = localComputerName();
  for (const auto& c : map_.computers)
    if (EqualsIgnoringCase(c.server.name, computer)) return &c;
  // Names are tried first, so a computer whose name looks like a dotted address wins over one that
  // owns that address.
  std::optional<in_addr> address = ParseDotted(computer);
  if (!address) return nullptr;
  for (const auto& c : map_.computers)
    for (in_addr a : c.addresses)
      if (a.s_addr == address->s_addr) return &c;
  return nullptr;
}

long MapBrowser::domains(std::vector<DomainInfo>& out) const {
  out = map_.domains;
  return kSuccess;
}

long MapBrowser::servers(std::string_view domain, std::uint32_t typeMask,
                         std::vector<ServerInfo>& out) const {
  out.clear();
  // An unknown domain is an error, while a known one without a matching computer gives kSuccess
  // and an empty list.
  bool known = false;
  for (const auto& d : map_.domains) known = known || EqualsIgnoringCase(d.name, domain);
  if (!known) return kErrorNoBrowserServers;
  // One common bit is enough: type 0x3 passes mask 0x2. A computer of type 0 passes no mask, not
  // even kAll.
  for (const auto& c : map_.computers)
    if (EqualsIgnoringCase(c.domain, domain) && (c.server.type & typeMask) != 0)
      out.push_back(c.server);
  return kSuccess;
}

long MapBrowser::serverInfo(std::string_view computer, ServerInfo& out) const {
  const MapComputer* c = find(computer);
  if (!c) return kErrorBadNetPath;
  out = c->server;
  return kSuccess;
}

long MapBrowser::workstationInfo(std::string_view computer, WorkstationInfo& out) const {
  const MapComputer* c = find(computer);
  if (!c) return kErrorBadNetPath;
  out = WorkstationInfo{c->server.name, c->domain};
  return kSuccess;
}

long MapBrowser::shares(std::string_view computer, std::vector<ShareInfo>& out) const {
  const MapComputer* c = find(computer);
  if (!c) return kErrorBadNetPath;
  out = c->shares;
  return kSuccess;
}

long MapBrowser::versionText(std::string_view computer, std::string& out) const {
  const MapComputer* c = find(computer);
  if (!c) return kErrorBadNetPath;
  if (!c->registryVersion) return kErrorFileNotFound;
  out = *c->registryVersion;
  return kSuccess;
}

long MapBrowser::addressesOf(std::string_view name, std::vector<in_addr>& out) const {
  out.clear();
  // A dotted address stands for itself, even when no computer in the map has it.
  if (std::optional<in_addr> address = ParseDotted(name)) {
    out.push_back(*address);
    return kSuccess;
  }
  for (const auto& c : map_.computers)
    if (EqualsIgnoringCase(c.server.name, name)) out = c.addresses;
  // Extra names are appended after the computer's own addresses, so the computer's first address
  // stays the preferred one.
  for (const auto& [n, address] : map_.names)
    if (EqualsIgnoringCase(n, name)) out.push_back(address);
  return out.empty() ? kErrorHostNotFound : kSuccess;
}

long MapBrowser::nameOf(in_addr address, std::string& out) const {
  for (const auto& c : map_.computers)
    for (in_addr a : c.addresses)
      if (a.s_addr == address.s_addr) return out = c.server.name, kSuccess;
  for (const auto& [name, a] : map_.names)
    if (a.s_addr == address.s_addr) return out = name, kSuccess;
  return kErrorHostNotFound;
}

}  // namespace cvd::netbrowse
