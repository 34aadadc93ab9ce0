// What the receiver reads from a datagram's bytes beside the SNMP library: the mark of a trap
// that a receiver of the suite forwarded, the version of a message, and its whole community.
//
// Forwarded traps: another receiver registered as a viewer never stores or forwards a
// forwarded trap again (two receivers that register each other, or three in a ring, would
// otherwise pass one trap round for ever). A forwarded trap stays the SNMPv1 trap the viewers expect, field for field: the mark is the
// length of the Trap-PDU's agent address written in the long form (0x81 0x04) instead of the
// short one (0x04). X.690 leaves that choice to the sender and every BER decoder reads the
// same four octets from both; no agent spends two octets on the length of a four-octet
// address, so a trap written so comes from a receiver of the suite.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvd::receiver {

// The encoded SNMPv1 trap message with its agent address marked. A message that is no
// SNMPv1 Trap-PDU, or one already marked, comes back as it was.
std::vector<std::uint8_t> MarkForwarded(std::span<const std::uint8_t> message);

// True when the datagram (or its first bytes, for one cut short) is an SNMPv1 Trap-PDU
// message with the mark.
bool IsForwardedTrap(std::span<const std::uint8_t> datagram);

// The version number of an SNMP message (0 SNMPv1, 1 SNMPv2c, 3 SNMPv3), read from its
// first bytes; nothing when the datagram does not begin as an SNMP message.
std::optional<std::int64_t> MessageVersion(std::span<const std::uint8_t> datagram);

// The community of an SNMP message whole, zero bytes included (the SNMP library keeps it only
// up to its first zero byte); nothing when the datagram holds no readable community.
std::optional<std::string> WholeCommunity(std::span<const std::uint8_t> datagram);

}  // namespace cvd::receiver
