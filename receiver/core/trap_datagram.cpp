#include "receiver/core/trap_datagram.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "snmp/ber.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

namespace {

constexpr std::uint8_t kSequence = 0x30;  // the SNMP library keeps its own to itself
constexpr std::size_t kAddressOctets = 4;
// The mark: the generic-trap number written with exactly one octet more than its fewest, and the
// agent address's length in the long form. The version 0 in two content octets is the mark of
// receivers built before.
constexpr std::array<std::uint8_t, 3> kMarkedAddressHeader = {snmp::kSyntaxIpAddress, 0x81,
                                                              kAddressOctets};
constexpr std::array<std::uint8_t, 4> kMarkedVersion = {snmp::kSyntaxInteger, 2, 0, 0};
// The SNMP library reads an INTEGER in at most four content octets, or five led by a zero.
constexpr std::size_t kIntegerOctets = 4;
constexpr std::int64_t kSnmpV3 = 3;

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

// Where the parts of an SNMPv1 trap message lie: the message and PDU headers, the version
// element, the elements between it and the agent address, the agent address element and the
// generic-trap element after it.
struct TrapLayout {
  Header message;
  std::size_t versionStart = 0;    // offset of the version's tag
  std::size_t communityStart = 0;  // offset of the community's tag, just after the version
  std::size_t pduStart = 0;        // offset of the PDU's tag
  Header pdu;
  std::size_t addressStart = 0;  // offset of the agent address's tag
  Header address;
  std::size_t genericStart = 0;  // offset of the generic-trap number's tag
  Header generic;
};

// Reads an element whose whole contents must be there, advancing `at` past it.
std::optional<Header> Skip(std::span<const std::uint8_t> bytes, std::size_t& at, std::uint8_t tag) {
  auto header = ReadHeader(bytes.subspan(at));
  if (!header || header->tag != tag || bytes.size() - at < header->headerSize + header->length)
    return std::nullopt;
  at += header->headerSize + header->length;
  return header;
}

// The layout up to the Trap-PDU's header of a message. Agents write version 0 (SNMPv1), but the
// trap thread takes a Trap-PDU whatever version its message claims, and forwards it so.
std::optional<TrapLayout> ReadUpToPdu(std::span<const std::uint8_t> bytes) {
  TrapLayout layout;
  auto message = ReadHeader(bytes);
  if (!message || message->tag != kSequence) return std::nullopt;
  layout.message = *message;
  std::size_t at = message->headerSize;
  layout.versionStart = at;
  auto version = Skip(bytes, at, snmp::kSyntaxInteger);
  if (!version || version->length == 0) return std::nullopt;
  layout.communityStart = at;
  if (!Skip(bytes, at, snmp::kSyntaxOctetString)) return std::nullopt;
  auto pdu = ReadHeader(bytes.subspan(at));
  if (!pdu || pdu->tag != snmp::kPduTrapV1) return std::nullopt;
  layout.pdu = *pdu;
  layout.pduStart = at;
  return layout;
}

std::optional<TrapLayout> ReadLayout(std::span<const std::uint8_t> bytes) {
  auto layout = ReadUpToPdu(bytes);
  if (!layout) return std::nullopt;
  std::size_t at = layout->pduStart + layout->pdu.headerSize;
  if (!Skip(bytes, at, snmp::kSyntaxObjectId)) return std::nullopt;
  layout->addressStart = at;
  auto address = Skip(bytes, at, snmp::kSyntaxIpAddress);
  if (!address || address->length != kAddressOctets) return std::nullopt;
  layout->address = *address;
  layout->genericStart = at;
  auto generic = Skip(bytes, at, snmp::kSyntaxInteger);
  if (!generic) return std::nullopt;
  layout->generic = *generic;
  return layout;
}

bool HasMarkedVersion(std::span<const std::uint8_t> bytes, const TrapLayout& layout) {
  const auto version =
      bytes.subspan(layout.versionStart, layout.communityStart - layout.versionStart);
  return std::equal(version.begin(), version.end(), kMarkedVersion.begin(), kMarkedVersion.end());
}

// Whether an integer's first content octet only repeats the sign of the next (00 before a
// clear high bit, FF before a set one): the integer is longer than its fewest octets.
bool LongerThanFewest(std::span<const std::uint8_t> contents) {
  return contents.size() >= 2 && ((contents[0] == 0x00 && contents[1] < 0x80) ||
                                  (contents[0] == 0xFF && contents[1] >= 0x80));
}

// An integer's contents with exactly one octet more than its fewest: the first octet repeats
// the sign, the second does not. BER requires an integer's fewest octets, so a conforming
// encoder never writes it, while decoders read the number. An encoder that writes integers at
// a fixed width puts two or more octets in front of the fewest (02 04 00 00 00 06): no mark.
bool OneOctetLongerThanFewest(std::span<const std::uint8_t> contents) {
  return LongerThanFewest(contents) && !LongerThanFewest(contents.subspan(1));
}

// The generic-trap number's contents, which the layout found whole (the element may end the
// datagram, with a single content octet).
std::span<const std::uint8_t> GenericNumber(std::span<const std::uint8_t> bytes,
                                            const TrapLayout& layout) {
  return bytes.subspan(layout.genericStart + layout.generic.headerSize, layout.generic.length);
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
  // The PDU ends where the message ends.
  if (!layout || IsForwardedTrap(message) ||
      message.size() != layout->message.headerSize + layout->message.length ||
      message.size() != layout->pduStart + layout->pdu.headerSize + layout->pdu.length)
    return original;
  // The generic-trap number gets its sign octet once more in front of its fewest octets, where
  // the SNMP library still reads it: every number but those below -2^23, whose four octets
  // lead with a set bit.
  std::span<const std::uint8_t> number = GenericNumber(message, *layout);
  if (number.empty()) return original;
  // Written at a fixed width, the number is marked from its fewest octets.
  while (LongerThanFewest(number)) number = number.subspan(1);
  const std::uint8_t sign = number[0] < 0x80 ? 0x00 : 0xFF;
  if (number.size() + 1 > kIntegerOctets + (sign == 0x00 ? 1 : 0)) return original;
  const std::array<std::uint8_t, 3> genericHeader = {
      snmp::kSyntaxInteger, static_cast<std::uint8_t>(number.size() + 1), sign};
  const Header& outer = layout->message;
  const Header& pdu = layout->pdu;
  const std::size_t genericEnd =
      layout->genericStart + layout->generic.headerSize + layout->generic.length;
  // The address header and the generic-trap number grow, and with them the PDU and the
  // message around them (whose headers may grow in turn).
  const std::size_t pduLength = pdu.length - layout->address.headerSize +
                                kMarkedAddressHeader.size() - (genericEnd - layout->genericStart) +
                                genericHeader.size() + number.size();
  const std::vector<std::uint8_t> pduHeader = HeaderBytes(pdu.tag, pduLength);
  const std::size_t outerLength =
      outer.length - pdu.headerSize + pduHeader.size() + pduLength - pdu.length;
  std::vector<std::uint8_t> marked = HeaderBytes(outer.tag, outerLength);
  marked.reserve(marked.size() + outerLength);
  auto copy = [&](std::size_t from, std::size_t to) {
    marked.insert(marked.end(), message.begin() + static_cast<std::ptrdiff_t>(from),
                  message.begin() + static_cast<std::ptrdiff_t>(to));
  };
  copy(layout->versionStart, layout->pduStart);  // version and community
  marked.insert(marked.end(), pduHeader.begin(), pduHeader.end());
  copy(layout->pduStart + pdu.headerSize, layout->addressStart);  // enterprise
  marked.insert(marked.end(), kMarkedAddressHeader.begin(), kMarkedAddressHeader.end());
  copy(layout->addressStart + layout->address.headerSize, layout->genericStart);  // address
  marked.insert(marked.end(), genericHeader.begin(), genericHeader.end());
  copy(genericEnd - number.size(), message.size());  // the generic-trap number and the rest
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

DatagramRead DecodeDatagram(std::span<const std::uint8_t> datagram, snmp::SnmpPdu& message) {
  try {
    message.DecodeMessage(datagram.data(), datagram.size());
  } catch (...) {
    return MessageVersion(datagram) == kSnmpV3 ? DatagramRead::kSnmpV3 : DatagramRead::kNoMessage;
  }
  // The library keeps a community up to its first zero byte; the receiver stores it whole.
  if (auto whole = WholeCommunity(datagram); whole && whole->size() != message.community.size())
    message.community = std::move(*whole);
  return DatagramRead::kMessage;
}

bool IsForwardedTrap(std::span<const std::uint8_t> datagram) {
  auto start = ReadUpToPdu(datagram);
  if (!start) return false;
  if (HasMarkedVersion(datagram, *start)) return true;
  auto layout = ReadLayout(datagram);
  return layout && OneOctetLongerThanFewest(GenericNumber(datagram, *layout));
}

}  // namespace cvd::receiver
