// Small helpers on computer names and IPv4 addresses shared by the browsers.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvd::netbrowse {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view text);
std::string Trim(std::string_view text);
// The computer name without the leading backslashes of a UNC server name.
std::string_view ComputerPart(std::string_view name);

// A dotted IPv4 address of exactly four decimal octets.
std::optional<in_addr> ParseDotted(std::string_view text);
std::string DottedText(in_addr address);

// The system resolver (hosts file, DNS, ... as this machine is set up): IPv4 addresses of a
// name in the resolver's order, and the name of an address. kSuccess or kErrorHostNotFound.
long ResolveName(std::string_view name, std::vector<in_addr>& out);
long ResolveAddress(in_addr address, std::string& out);

}  // namespace cvd::netbrowse
