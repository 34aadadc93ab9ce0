// Network browsing: the domains (workgroups) of the network with their computers, what each
// computer reports about itself, its shares, and name and address look-ups, behind one
// interface with three kinds of network behind it:
//
//  - a network map (network_map.h): a text file describing domains, computers, shares and
//    names, for tests and for sites without Windows networking;
//  - this computer's own facts (local_browser.h): host name, interface addresses, operating
//    system, and the shares of a local Samba configuration when there is one;
//  - a live probe (probe_browser.h): this computer's facts, and any other address counts as
//    a computer when it answers ICMP echo, its name coming from the system resolver.
//
// OpenNetworkBrowser() picks the map when the environment variable CVD_NETWORK_MAP names one,
// else the live probe. Results are Win32 error numbers, as the Windows calls gave them.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvd::netbrowse {

inline constexpr long kSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;  // the asked value is not kept
inline constexpr long kErrorAccessDenied = 5;  // no socket for the probe
inline constexpr long kErrorNotSupported =
    50;                                        // the computer does not answer this kind of question
inline constexpr long kErrorBadNetPath = 53;   // no such computer, or it does not answer
inline constexpr long kErrorNoNetwork = 1222;  // the network map cannot be read
inline constexpr long kErrorHostNotFound = 11001;     // a name or address that does not resolve
inline constexpr long kErrorNoBrowserServers = 6118;  // no such domain

inline constexpr const char* kMapVariable = "CVD_NETWORK_MAP";

// Platform ids that computers report.
inline constexpr std::uint32_t kPlatformWindows9x = 400;
inline constexpr std::uint32_t kPlatformNt = 500;

// Server type bits that computers report, with their Windows values.
namespace server_type {
inline constexpr std::uint32_t kWorkstation = 0x00000001;
inline constexpr std::uint32_t kServer = 0x00000002;
inline constexpr std::uint32_t kSqlServer = 0x00000004;
inline constexpr std::uint32_t kDomainController = 0x00000008;
inline constexpr std::uint32_t kBackupController = 0x00000010;
inline constexpr std::uint32_t kTimeSource = 0x00000020;
inline constexpr std::uint32_t kDomainMember = 0x00000100;
inline constexpr std::uint32_t kPrintQueueServer = 0x00000200;
inline constexpr std::uint32_t kServerUnix = 0x00000800;
inline constexpr std::uint32_t kNt = 0x00001000;
inline constexpr std::uint32_t kServerNt = 0x00008000;
inline constexpr std::uint32_t kMasterBrowser = 0x00040000;
inline constexpr std::uint32_t kWindows = 0x00400000;
inline constexpr std::uint32_t kClusterNt = 0x01000000;
inline constexpr std::uint32_t kAll = 0xFFFFFFFF;
}  // namespace server_type

// Share types.
namespace share_type {
inline constexpr std::uint32_t kDisk = 0;
inline constexpr std::uint32_t kPrintQueue = 1;
inline constexpr std::uint32_t kDevice = 2;
inline constexpr std::uint32_t kIpc = 3;
inline constexpr std::uint32_t kSpecial = 0x80000000;
}  // namespace share_type

// What a computer reports about itself as a server.
struct ServerInfo {
  std::string name;
  std::uint32_t platformId = kPlatformNt;
  std::uint32_t versionMajor = 0;
  std::uint32_t versionMinor = 0;
  std::uint32_t type = 0;  // server_type bits
  std::string comment;
};

// What a computer reports about itself as a workstation.
struct WorkstationInfo {
  std::string computerName;
  std::string domain;  // its domain or workgroup; empty when it belongs to none
};

struct ShareInfo {
  std::string name;
  std::uint32_t type = share_type::kDisk;
  std::string remark;
  std::uint32_t permissions = 0;
  std::int32_t maxUses = -1;  // -1: unlimited
  std::int32_t currentUses = 0;
  std::string path;
  std::string password;
};

// One domain or workgroup as a walk of the network finds it.
struct DomainInfo {
  std::string name;
  std::string comment;
  std::vector<std::string> computers;
};

// Computer names compare ignoring case and may be given with leading backslashes; an empty
// name means this computer. Every call is safe from several threads at once.
class NetworkBrowser {
 public:
  virtual ~NetworkBrowser() = default;

  // The name of this computer on the network.
  virtual std::string localComputerName() const = 0;
  // Every domain with the computers found in it, in the order the network lists them.
  virtual long domains(std::vector<DomainInfo>& out) const = 0;
  // The computers of a domain that have any of the type bits of `typeMask`.
  virtual long servers(std::string_view domain, std::uint32_t typeMask,
                       std::vector<ServerInfo>& out) const = 0;
  virtual long serverInfo(std::string_view computer, ServerInfo& out) const = 0;
  virtual long workstationInfo(std::string_view computer, WorkstationInfo& out) const = 0;
  virtual long shares(std::string_view computer, std::vector<ShareInfo>& out) const = 0;
  // The Windows version the computer's own registry states ("4.10", "5.1").
  virtual long versionText(std::string_view computer, std::string& out) const = 0;
  // Name service: the addresses of a name (first the one to use), the name of an address.
  virtual long addressesOf(std::string_view name, std::vector<in_addr>& out) const = 0;
  virtual long nameOf(in_addr address, std::string& out) const = 0;
};

// The browser this machine is set up for (see the top of this file). On failure (a map that
// cannot be read) returns kErrorNoNetwork with the reason in `problem`.
long OpenNetworkBrowser(std::unique_ptr<NetworkBrowser>& out, std::string& problem);

}  // namespace cvd::netbrowse
