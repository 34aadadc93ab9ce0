#include "receiver/core/trap_datagram.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "snmp/ber.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

namespace {

constexpr std::uint8_t kSequence = 0x30;  // the SNMP library keeps its own to itself
constexpr std::uint8_t kLongLength1 = 0x81;
constexpr std::size_t kAddressOctets = 4;

// One element's tag and length octets at the front of `bytes`. The contents need not all be
// there: a datagram read cut short still shows its first elements.
struct Header {
  std::uint8_t tag = 0;
  std::size_t headerSize = 0;
  std::size_t length = 0;
};

// The forms our SNMP library reads: short, or long with one or two length octets.
std::optional<Header> ReadHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return std::nullopt;
  Header header{bytes[0], 2, bytes[1]};
  if (bytes[1] < 0x80) return header;
  const std::size_t octets = bytes[1] & 0x7F;
  if (octets == 0 || octets > 2 || bytes.size() < 2 + octets) return std::nullopt;
  header.length = 0;
  for (std::size_t i = 0; i < octets; ++i) header.length = (header.length << 8) | bytes[2 + i];
  header.headerSize = 2 + octets;
  return header;
}

// Where the parts of an SNMPv1 trap message lie: the message and PDU headers, the elements
// before the agent address, and the agent address element itself.
struct TrapLayout {
  Header message;
  Header pdu;
  std::size_t pduStart = 0;      // offset of the PDU's tag
  std::size_t addressStart = 0;  // offset of the agent address's tag
  Header address;
};

// Reads an element whose whole contents must be there, advancing `at` past it.
std::optional<Header> Skip(std::span<const std::uint8_t> bytes, std::size_t& at,
                           std::uint8_t tag) {
  auto header = ReadHeader(bytes.subspan(at));
  if (!header || header->tag != tag || bytes.size() - at < header->headerSize + header->length)
    return std::nullopt;
  at += header->headerSize + header->length;
  return header;
}

std::optional<TrapLayout> ReadLayout(std::span<const std::uint8_t> bytes) {
  TrapLayout layout;
  auto message = ReadHeader(bytes);
  if (!message || message->tag != kSequence) return std::nullopt;
  layout.message = *message;
  std::size_t at = message->headerSize;
  auto version = Skip(bytes, at, snmp::kSyntaxInteger);
  if (!version || version->length != 1 || bytes[at - 1] != 0) return std::nullopt;
  if (!Skip(bytes, at, snmp::kSyntaxOctetString)) return std::nullopt;
  auto pdu = ReadHeader(bytes.subspan(at));
  if (!pdu || pdu->tag != snmp::kPduTrapV1) return std::nullopt;
  layout.pdu = *pdu;
  layout.pduStart = at;
  at += pdu->headerSize;
  if (!Skip(bytes, at, snmp::kSyntaxObjectId)) return std::nullopt;
  auto address = ReadHeader(bytes.subspan(at));
  if (!address || address->tag != snmp::kSyntaxIpAddress || address->length != kAddressOctets ||
      bytes.size() - at < address->headerSize + address->length)
    return std::nullopt;
  layout.addressStart = at;
  layout.address = *address;
  return layout;
}

// The tag and length octets of an element, written as the SNMP library writes them.
std::vector<std::uint8_t> HeaderBytes(std::uint8_t tag, std::size_t length) {
  std::array<std::uint8_t, 8> buffer{};
  std::uint8_t* position = buffer.data() + buffer.size();
  snmp::EncodeHeader(tag, length, position, buffer.data());
  return {position, buffer.data() + buffer.size()};
}

}  // namespace

std::vector<std::uint8_t> MarkForwarded(std::span<const std::uint8_t> message) {
  std::vector<std::uint8_t> original(message.begin(), message.end());
  auto layout = ReadLayout(message);
  if (!layout || layout->address.headerSize != 2 ||
      message.size() != layout->message.headerSize + layout->message.length)
    return original;
  const Header& outer = layout->message;
  const Header& pdu = layout->pdu;
  // The address grows by one octet, and with it the PDU and the message around it.
  const std::vector<std::uint8_t> pduHeader = HeaderBytes(pdu.tag, pdu.length + 1);
  const std::size_t outerLength = outer.length - pdu.headerSize + pduHeader.size() + 1;
  std::vector<std::uint8_t> marked = HeaderBytes(outer.tag, outerLength);
  marked.reserve(marked.size() + outerLength);
  auto copy = [&](std::size_t from, std::size_t to) {
    marked.insert(marked.end(), message.begin() + static_cast<std::ptrdiff_t>(from),
                  message.begin() + static_cast<std::ptrdiff_t>(to));
  };
  copy(outer.headerSize, layout->pduStart);  // version and community
  marked.insert(marked.end(), pduHeader.begin(), pduHeader.end());
  copy(layout->pduStart + pdu.headerSize, layout->addressStart);  // enterprise
  marked.insert(marked.end(), {snmp::kSyntaxIpAddress, kLongLength1,
                               static_cast<std::uint8_t>(kAddressOctets)});
  copy(layout->addressStart + 2, message.size());  // the address octets and the rest
  return marked;
}

std::optional<std::int64_t> MessageVersion(std::span<const std::uint8_t> datagram) {
  auto message = ReadHeader(datagram);
  if (!message || message->tag != kSequence) return std::nullopt;
  std::size_t at = message->headerSize;
  auto version = Skip(datagram, at, snmp::kSyntaxInteger);
  if (!version || version->length == 0 || version->length > 4) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = at - version->length; i < at; ++i) value = (value << 8) | datagram[i];
  return value;
}

std::optional<std::string> WholeCommunity(std::span<const std::uint8_t> datagram) {
  auto message = ReadHeader(datagram);
  if (!message || message->tag != kSequence) return std::nullopt;
  std::size_t at = message->headerSize;
  if (!Skip(datagram, at, snmp::kSyntaxInteger)) return std::nullopt;
  auto community = Skip(datagram, at, snmp::kSyntaxOctetString);
  if (!community) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(datagram.data() + at - community->length);
  return std::string(text, community->length);
}

bool IsForwardedTrap(std::span<const std::uint8_t> datagram) {
  auto layout = ReadLayout(datagram);
  return layout && layout->address.headerSize == 3 &&
         datagram[layout->addressStart + 1] == kLongLength1;
}

}  // namespace cvd::receiver
