// What the receiver reads from a datagram's bytes beside the SNMP library: the mark of a trap
// that a receiver of the suite forwarded, the version of a message, and its whole community.
//
// Forwarded traps: another receiver registered as a viewer never stores or forwards a
// forwarded trap again (two receivers that register each other, or three in a ring, would
// otherwise pass one trap round for ever). A forwarded trap stays the SNMPv1 trap the viewers
// expect, field for field. The mark is the message's version, 0, written in two content
// octets (02 02 00 00) instead of one: BER requires an integer's fewest octets, so no
// encoder of an agent writes it, while decoders read the same 0 from it, ours included.
// Whatever length forms an agent's encoder chooses, its trap is never taken for a forwarded
// one. The agent address's length is also written in the long form (40 81 04),
// the mark that receivers of earlier releases look for, so that they leave our forwarded
// traps alone too; it is no mark here, as an agent may write it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvd::receiver {

// The encoded SNMPv1 trap message, marked. A message that is no SNMPv1 Trap-PDU, or one
// already marked, comes back as it was.
std::vector<std::uint8_t> MarkForwarded(std::span<const std::uint8_t> message);

// True when the datagram (or its first bytes up to the PDU's header, for one cut short) is an
// SNMPv1 Trap-PDU message with the mark.
bool IsForwardedTrap(std::span<const std::uint8_t> datagram);

// The version number of an SNMP message (0 SNMPv1, 1 SNMPv2c, 3 SNMPv3), read from its
// first bytes; nothing when the datagram does not begin as an SNMP message.
std::optional<std::int64_t> MessageVersion(std::span<const std::uint8_t> datagram);

// The community of an SNMP message whole, zero bytes included (the SNMP library keeps it only
// up to its first zero byte); nothing when the datagram holds no readable community.
std::optional<std::string> WholeCommunity(std::span<const std::uint8_t> datagram);

}  // namespace cvd::receiver
