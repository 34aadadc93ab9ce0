// How the receiver reads a datagram of its trap port, with the SNMP library and beside it: the
// mark of a trap that a receiver of the suite forwarded, the version of a message, and its
// whole community. A datagram may end anywhere; nothing here reads past its end.
//
// Forwarded traps: another receiver registered as a viewer never stores or forwards a
// forwarded trap again (two receivers that register each other, or three in a ring, would
// otherwise pass one trap round for ever). A forwarded trap stays the SNMPv1 trap the viewers
// expect, field for field, and carries two marks. The agent address's length is written in the
// long form (40 81 04): receivers of the previous build look for it (with the version in its
// one octet, as agents write it), so that they leave our forwarded traps alone; it is no mark
// here, as an agent may write it. Our mark is the generic-trap number written with exactly one
// octet more than its fewest, its sign octet repeated once in front (02 02 00 0n for the
// numbers 0 to 6, 02 03 00 00 C8 for 200, 02 02 FF FF for -1): BER requires an integer's
// fewest octets, so no conforming encoder writes it, while decoders read the same number from
// it, ours included. Whatever length forms an agent's encoder chooses, its trap is never taken
// for a forwarded one; nor is one whose encoder writes integers at a fixed width of three
// octets or more (02 04 00 00 00 06), which the mark leaves to agents. A trap whose version, 0, is
// written in two octets (02 02 00 00), as receivers built between the two marked theirs, is taken
// for a forwarded one too. The trap thread takes a Trap-PDU whatever version its message claims:
// the mark does not depend on it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

// The encoded trap message, marked. A message that holds no Trap-PDU, one already marked, and
// one whose generic-trap number no decoder of ours would read with one octet more (below
// -2^23: four octets and a fifth led by FF) come back as they were. Throws SnmpExceptions
// when the marked message's lengths outgrow what the SNMP library writes.
std::vector<std::uint8_t> MarkForwarded(std::span<const std::uint8_t> message);

// True when the datagram (or its first bytes up to the generic-trap number, for one cut short)
// is a Trap-PDU message with either mark.
bool IsForwardedTrap(std::span<const std::uint8_t> datagram);

// The version number of an SNMP message (0 SNMPv1, 1 SNMPv2c, 3 SNMPv3), read from its
// first bytes; nothing when the datagram does not begin as an SNMP message.
std::optional<std::int64_t> MessageVersion(std::span<const std::uint8_t> datagram);

// What a datagram of the trap port holds, once it is known to be no forwarded trap.
enum class DatagramRead { kMessage, kSnmpV3, kNoMessage };

// Decodes the datagram into `message`, its community whole: kMessage. A datagram that does
// not decode is kSnmpV3 when it begins as an SNMPv3 message (the SNMP library reads only
// SNMPv1 and SNMPv2c), otherwise kNoMessage.
DatagramRead DecodeDatagram(std::span<const std::uint8_t> datagram, snmp::SnmpPdu& message);

// The community of an SNMP message whole, zero bytes included (the SNMP library keeps it only
// up to its first zero byte); nothing when the datagram holds no readable community.
std::optional<std::string> WholeCommunity(std::span<const std::uint8_t> datagram);

}  // namespace cvd::receiver
