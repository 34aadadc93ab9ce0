// The browser that knows this computer only, from its own facts: host name, the IPv4
// addresses of its interfaces, its operating system, and the workgroup and shares of a local
// Samba configuration when there is one. Other names and addresses go to the system resolver.
//
// This computer reports itself the way Samba announces a Unix server: platform 500, version
// 4.9, type bits workstation and server_unix, plus server when it has Samba shares. Its
// comment is the operating system's name; its domain Samba's workgroup, else "WORKGROUP".
#pragma once

#include <filesystem>

#include "platform/netbrowse/network_browser.h"

namespace cvd::netbrowse {

// This computer's name on the network: the host name up to its first dot, in upper case.
std::string HostComputerName();

struct LocalSources {
  std::filesystem::path sambaConfig = "/etc/samba/smb.conf";
  std::filesystem::path osRelease = "/etc/os-release";
};

class LocalBrowser : public NetworkBrowser {
 public:
  explicit LocalBrowser(LocalSources sources = {});

  std::string localComputerName() const override;
  long domains(std::vector<DomainInfo>& out) const override;
  long servers(std::string_view domain, std::uint32_t typeMask,
               std::vector<ServerInfo>& out) const override;
  long serverInfo(std::string_view computer, ServerInfo& out) const override;
  long workstationInfo(std::string_view computer, WorkstationInfo& out) const override;
  long shares(std::string_view computer, std::vector<ShareInfo>& out) const override;
  long versionText(std::string_view computer, std::string& out) const override;
  long addressesOf(std::string_view name, std::vector<in_addr>& out) const override;
  long nameOf(in_addr address, std::string& out) const override;

 protected:
  // "" , this computer's name (short or full), a loopback address or one of its addresses.
  bool isThisComputer(std::string_view computer) const;
  ServerInfo thisServer() const;
  std::string thisDomain() const;
  // Up interfaces' IPv4 addresses, loopback ones last.
  std::vector<in_addr> thisAddresses() const;

 private:
  LocalSources sources_;
};

}  // namespace cvd::netbrowse
