// The browser over a network map (network_map.h): every answer comes from the map.
#pragma once

#include "platform/netbrowse/network_browser.h"
#include "platform/netbrowse/network_map.h"

namespace cvd::netbrowse {

class MapBrowser : public NetworkBrowser {
 public:
  explicit MapBrowser(NetworkMap map);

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

 private:
  // The computer by name, by one of its addresses in dotted form, or this computer for "".
  const MapComputer* find(std::string_view computer) const;

  NetworkMap map_;
};

}  // namespace cvd::netbrowse
