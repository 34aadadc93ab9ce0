/*
 * Compares, trims and splits names, and turns IPv4 addresses into text and back, without asking
 * the network. Only ResolveName and ResolveAddress go to the system resolver, and both turn any
 * resolver failure into kErrorHostNotFound.
 */
#include "platform/netbrowse/names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/netbrowse/network_browser.h"

namespace cvd::netbrowse {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator form of std::equal gives false for different lengths. The casts matter
  // because toupper is undefined for negative char values, which UTF-8 bytes can be.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The result views the caller's characters and must not outlive them. Only leading backslashes go:
// \\HOST1\Docs becomes HOST1\Docs.
std::string_view ComputerPart(std::string_view name) {
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  return name;
}

std::optional<in_addr> ParseDotted(std::string_view text) {
  std::uint32_t value = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    unsigned part = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), part);
    std::size_t digits = std::size_t(end - text.data());
    // from_chars takes no sign or blank for an unsigned number, and an empty octet ends in an
    // error. The digit limit refuses 0001, while 010 reads as decimal 10.
    if (error != std::errc() || digits == 0 || digits > 3 || part > 255) return std::nullopt;
    value = value << 8 | part;
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  in_addr address{};
  address.s_addr = htonl(value);
  return address;
}

std::string DottedText(in_addr address) {
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

long ResolveName(std::string_view name, std::vector<in_addr>& out) {
  out.clear();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Fixing one socket type keeps the resolver from listing an address once per type; the check
  // below drops repeats that remain and keeps the order.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(name).c_str(), nullptr, &hints, &found) != 0)
    return kErrorHostNotFound;
  for (addrinfo* a = found; a; a = a->ai_next) {
    in_addr address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
    bool seen =
        std::any_of(out.begin(), out.end(), [&](in_addr o) { return o.s_addr == address.s_addr; });
    if (!seen) out.push_back(address);
  }
  freeaddrinfo(found);
  return out.empty() ? kErrorHostNotFound : kSuccess;
}

long ResolveAddress(in_addr address, std::string& out) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_addr = address;
  char host[NI_MAXHOST] = "";
  // NI_NAMEREQD makes an address without a name fail; otherwise its dotted text would come back as
  // if it were a name.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress, host,
                  sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
    return kErrorHostNotFound;
  out = host;
  return kSuccess;
}

}  // namespace cvd::netbrowse
