/*
 * Finds a computer's name and address through the network browser and gathers what the computer
 * reports about itself. QueryComputer asks for the computer's own name first, then its server
 * information, and ends with LookupComputer to resolve the address.
 */
#include "libs/inventory/computer_lookup.h"

#include "db/odbc/text_value.h"
#include "libs/inventory/machine_type.h"
#include "platform/netbrowse/names.h"

namespace cvd::inventory {

std::string ReportedText(std::string_view text) {
  return db::CutUtf8(std::string(text), kMaxReportedText);
}

bool LookupComputer(const netbrowse::NetworkBrowser& browser, std::string& nameOrAddress,
                    std::string& address) {
  using netbrowse::kSuccess;
  std::string name;
  std::string found;
  std::optional<in_addr> dotted;
  // A dot alone does not make an address: a host name with dots that does not parse as one is
  // resolved as a name.
  if (nameOrAddress.find('.') != std::string::npos) dotted = netbrowse::ParseDotted(nameOrAddress);
  if (dotted) {
    if (browser.nameOf(*dotted, name) != kSuccess) return false;
    found = nameOrAddress;
  } else {
    std::vector<in_addr> addresses;
    if (browser.addressesOf(nameOrAddress, addresses) != kSuccess || addresses.empty())
      return false;
    name = nameOrAddress;
    found = netbrowse::DottedText(addresses.front());
  }
  // Both outputs are written only here, after every look-up that can fail.
  nameOrAddress = netbrowse::UpperCase(name);
  address = found;
  return true;
}

bool QueryComputer(const netbrowse::NetworkBrowser& browser, ComputerDetails& details) {
  using netbrowse::kSuccess;
  std::string target = details.name;
  netbrowse::WorkstationInfo station;
  if (browser.workstationInfo(target, station) == kSuccess && !station.computerName.empty()) {
    details.name = details.systemName = ReportedText(station.computerName);
    target = details.name;
  }
  netbrowse::ServerInfo server;
  if (browser.serverInfo(target, server) != kSuccess) return false;
  // Needed when the computer did not tell its name: systemName then starts from the name asked
  // for, and LookupComputer puts it in upper case.
  details.systemName = details.name;
  details.platform = int(server.platformId);
  details.major = int(server.versionMajor);
  details.minor = int(server.versionMinor);
  details.description = ReportedText(server.comment);
  int code = 0;
  if (DecodeMachineType(browser, details.platform, details.major, details.minor, server.type, code,
                        details.name))
    details.type = code;
  return LookupComputer(browser, details.systemName, details.address);
}

}  // namespace cvd::inventory
