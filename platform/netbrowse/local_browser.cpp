/*
 * Answers network-browsing questions for this computer alone, from its host name, interfaces,
 * Samba configuration and os-release file. Queries about a computer pass through isThisComputer
 * first, and a foreign name gets kErrorBadNetPath with the output left untouched. addressesOf and
 * nameOf instead hand what is not local to the resolver. The object keeps just the source paths
 * and gathers its answers anew on each call.
 */
#include "platform/netbrowse/local_browser.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "platform/netbrowse/names.h"
#include "platform/netbrowse/samba_config.h"

namespace cvd::netbrowse {
namespace {

constexpr const char* kDefaultWorkgroup = "WORKGROUP";
// The version Samba announces for a Unix server.
constexpr std::uint32_t kAnnouncedMajor = 4;
constexpr std::uint32_t kAnnouncedMinor = 9;

std::string FullHostName() {
  char name[256] = "";
  // One byte is held back because gethostname need not terminate a name it cuts short; the zeroed
  // array then ends it.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

// The address is in network order, so it is swapped before its first octet is taken. All of
// 127.x.x.x counts, not just 127.0.0.1.
bool IsLoopback(in_addr address) { return (ntohl(address.s_addr) >> 24) == 127; }

// Strips one matching pair of quotes; a lone quote or two different ones stay.
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

std::string OperatingSystemName(const std::filesystem::path& osRelease) {
  std::ifstream file(osRelease);
  std::string line;
  // The prefix is 12 characters long, hence substr(12). A file that cannot be opened ends the loop
  // at once, and uname's system name and release serve instead.
  while (std::getline(file, line))
    if (line.starts_with("PRETTY_NAME=")) return Unquoted(Trim(line.substr(12)));
  utsname system{};
  if (uname(&system) != 0) return "";
  return std::string(system.sysname) + " " + system.release;
}

}  // namespace

std::string HostComputerName() {
  std::string name = FullHostName();
  // Keeps the part before the first dot, in capitals: "pc7.lan" gives "PC7". Without a dot, find
  // returns npos and the whole name is kept.
  return UpperCase(name.substr(0, name.find('.')));
}

LocalBrowser::LocalBrowser(LocalSources sources) : sources_(std::move(sources)) {}

std::string LocalBrowser::localComputerName() const { return HostComputerName(); }

std::vector<in_addr> LocalBrowser::thisAddresses() const {
  // Loopback addresses are collected apart and added last, so a caller that takes the first
  // address gets an outer one if there is one.
  std::vector<in_addr> outer, loopback;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface may carry no address at all, so the pointer is tested before the family is
    // read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    in_addr address = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    (IsLoopback(address) ? loopback : outer).push_back(address);
  }
  freeifaddrs(list);
  outer.insert(outer.end(), loopback.begin(), loopback.end());
  return outer;
}

bool LocalBrowser::isThisComputer(std::string_view computer) const {
  computer = ComputerPart(computer);
  // An empty name stands for this computer; both the short and the full host name match, in any
  // case.
  if (computer.empty() || EqualsIgnoringCase(computer, localComputerName()) ||
      EqualsIgnoringCase(computer, FullHostName()))
    return true;
  std::optional<in_addr> address = ParseDotted(computer);
  if (!address) return false;
  if (IsLoopback(*address)) return true;
  for (in_addr mine : thisAddresses())
    if (mine.s_addr == address->s_addr) return true;
  return false;
}

std::string LocalBrowser::thisDomain() const {
  SambaConfig samba = ReadSambaConfig(sources_.sambaConfig);
  return samba.workgroup.empty() ? kDefaultWorkgroup : UpperCase(samba.workgroup);
}

ServerInfo LocalBrowser::thisServer() const {
  ServerInfo server;
  server.name = localComputerName();
  server.platformId = kPlatformNt;
  server.versionMajor = kAnnouncedMajor;
  server.versionMinor = kAnnouncedMinor;
  server.type = server_type::kWorkstation | server_type::kServerUnix;
  // The server flag depends on there being at least one share in the Samba configuration.
  if (!ReadSambaConfig(sources_.sambaConfig).shares.empty()) server.type |= server_type::kServer;
  server.comment = OperatingSystemName(sources_.osRelease);
  return server;
}

long LocalBrowser::domains(std::vector<DomainInfo>& out) const {
  out = {DomainInfo{thisDomain(), "", {localComputerName()}}};
  return kSuccess;
}

long LocalBrowser::servers(std::string_view domain, std::uint32_t typeMask,
                           std::vector<ServerInfo>& out) const {
  out.clear();
  if (!EqualsIgnoringCase(domain, thisDomain())) return kErrorNoBrowserServers;
  ServerInfo server = thisServer();
  // A mask that shares no bit with the type is no error: the list is empty and the call succeeds.
  // A foreign domain does give an error.
  if (server.type & typeMask) out.push_back(server);
  return kSuccess;
}

long LocalBrowser::serverInfo(std::string_view computer, ServerInfo& out) const {
  if (!isThisComputer(computer)) return kErrorBadNetPath;
  out = thisServer();
  return kSuccess;
}

long LocalBrowser::workstationInfo(std::string_view computer, WorkstationInfo& out) const {
  if (!isThisComputer(computer)) return kErrorBadNetPath;
  out = WorkstationInfo{localComputerName(), thisDomain()};
  return kSuccess;
}

long LocalBrowser::shares(std::string_view computer, std::vector<ShareInfo>& out) const {
  if (!isThisComputer(computer)) return kErrorBadNetPath;
  out = ReadSambaConfig(sources_.sambaConfig).shares;
  return kSuccess;
}

long LocalBrowser::versionText(std::string_view computer, std::string&) const {
  // There is no Windows registry to ask, here or anywhere else.
  return isThisComputer(computer) ? kErrorNotSupported : kErrorBadNetPath;
}

long LocalBrowser::addressesOf(std::string_view name, std::vector<in_addr>& out) const {
  // A dotted address is returned as it stands, with no lookup and no check that it exists.
  if (std::optional<in_addr> address = ParseDotted(name)) {
    out = {*address};
    return kSuccess;
  }
  // The test for an empty name is needed because isThisComputer takes one for this computer. When
  // no interface has an address, the resolver gets its turn.
  if (!name.empty() && isThisComputer(name)) {
    out = thisAddresses();
    if (!out.empty()) return kSuccess;
  }
  return ResolveName(name, out);
}

long LocalBrowser::nameOf(in_addr address, std::string& out) const {
  for (in_addr mine : thisAddresses()) {
    if (mine.s_addr != address.s_addr || IsLoopback(address)) continue;
    out = localComputerName();
    return kSuccess;
  }
  return ResolveAddress(address, out);
}

}  // namespace cvd::netbrowse
