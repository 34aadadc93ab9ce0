// BER (X.690) elements of SNMPv1/v2c messages: decoders that read one element at a cursor in
// the received bytes, and encoders that write one element backwards into a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "snmp/snmp_varbind.h"

namespace cvd::snmp {

// Largest length the encoders write and the messages accept.
inline constexpr std::size_t kMaxBerLength = 4096;

// ---- Decoders
// Each reads one element at cursor, where count bytes remain up to the end of the enclosing
// element, then moves cursor past the element and reduces count by its size. Values are read in
// place; what is returned as a span points into the received bytes. Failures throw code 2
// (code 1 for empty OID contents) and leave cursor and count as they were.

// The length whose first octet is at position, with contents pointing just past the length
// octets. Short form, or 0x81/0x82 with at most count - 1 length octets; the contents must fit
// within the count bytes starting at position.
std::size_t DecodeLength(const std::uint8_t* position, std::size_t count,
                         const std::uint8_t*& contents);

// INTEGER, Counter32, Gauge32, TimeTicks, UInteger32 (at most 4 octets) or Counter64 (8), plus
// one leading zero octet. An INTEGER with its high bit set is sign-extended.
std::uint64_t DecodeInteger(const std::uint8_t*& cursor, std::size_t& count, std::uint8_t& tag);
// OCTET STRING, Opaque or NsapAddress contents.
std::span<const std::uint8_t> DecodeOctets(const std::uint8_t*& cursor, std::size_t& count,
                                           std::uint8_t& tag);
SnmpIpAddress DecodeIpAddress(const std::uint8_t*& cursor, std::size_t& count, std::uint8_t& tag);
// BIT STRING bytes (after the unused-bits octet) and the number of bits they hold.
std::span<const std::uint8_t> DecodeBitString(const std::uint8_t*& cursor, std::size_t& count,
                                              std::uint8_t& tag, std::uint64_t& bitCount);
// OBJECT IDENTIFIER as dotted text; the second form writes it into text, keeping its buffer.
std::string DecodeOid(const std::uint8_t*& cursor, std::size_t& count);
void DecodeOid(const std::uint8_t*& cursor, std::size_t& count, std::string& text);
std::string DecodeOidContents(const std::uint8_t* contents, std::size_t length);
SnmpVarbind DecodeVarbind(const std::uint8_t*& cursor, std::size_t& count);
// The same into a new varbind that the caller has already placed where it belongs.
void DecodeVarbindInto(const std::uint8_t*& cursor, std::size_t& count, SnmpVarbind& varbind);

// ---- Encoders
// A caller points position at the end of its buffer and writes the last element first. Each
// encoder moves position down by what it writes; when that would pass start it throws code 8
// and writes nothing.

void EncodeHeader(std::uint8_t tag, std::size_t length, std::uint8_t*& position,
                  const std::uint8_t* start);
void EncodeOid(std::string_view text, std::uint8_t*& position, const std::uint8_t* start);
void EncodeEmpty(std::uint8_t tag, std::uint8_t*& position, const std::uint8_t* start);
void EncodeInteger(std::uint8_t tag, std::int32_t value, std::uint8_t*& position,
                   const std::uint8_t* start);
void EncodeUnsigned(std::uint8_t tag, std::uint32_t value, std::uint8_t*& position,
                    const std::uint8_t* start);
void EncodeCounter64(std::uint8_t tag, std::uint64_t value, std::uint8_t*& position,
                     const std::uint8_t* start);
void EncodeOctets(std::uint8_t tag, std::span<const std::uint8_t> bytes, std::uint8_t*& position,
                  const std::uint8_t* start);
void EncodeBitString(const SnmpVarbind& varbind, std::uint8_t*& position,
                     const std::uint8_t* start);
void EncodeVarbind(const SnmpVarbind& varbind, std::uint8_t*& position, const std::uint8_t* start);

}  // namespace cvd::snmp
