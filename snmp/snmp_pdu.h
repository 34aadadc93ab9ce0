// One SNMPv1 or SNMPv2c message: version, community, one PDU and its variable bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "snmp/snmp_ip_address.h"
#include "snmp/snmp_varbind.h"

namespace cvd::snmp {

inline constexpr std::int32_t kSnmpVersion1 = 0;
inline constexpr std::int32_t kSnmpVersion2c = 1;

inline constexpr std::uint8_t kPduGetRequest = 0xA0;
inline constexpr std::uint8_t kPduGetNextRequest = 0xA1;
inline constexpr std::uint8_t kPduResponse = 0xA2;
inline constexpr std::uint8_t kPduSetRequest = 0xA3;
inline constexpr std::uint8_t kPduTrapV1 = 0xA4;
inline constexpr std::uint8_t kPduGetBulkRequest = 0xA5;
inline constexpr std::uint8_t kPduInformRequest = 0xA6;
inline constexpr std::uint8_t kPduTrapV2 = 0xA7;
inline constexpr std::uint8_t kPduReport = 0xA8;

// Receive flags of a message.
inline constexpr std::uint8_t kPduStatusNormal = 0;
inline constexpr std::uint8_t kPduStatusOtherSender = 64;  // reply from another address
inline constexpr std::uint8_t kPduStatusUndecodable = 128;

// Largest datagram a message is decoded from (a whole UDP datagram over IPv4), and the work
// buffer an encoding is built in.
inline constexpr std::size_t kMaxMessageSize = 65507;
inline constexpr std::size_t kEncodeBufferSize = 8192;

// A value type that owns its varbinds; copies copy every field. In an SNMPv1 Trap-PDU,
// requestId carries the time-stamp, errorStatus the generic and errorIndex the specific trap
// number; in a GetBulkRequest errorStatus and errorIndex are non-repeaters and
// max-repetitions.
struct SnmpPdu {
  std::int32_t version = 0;
  std::string community;
  std::uint8_t pduType = 0;
  std::int32_t requestId = 0;
  std::int32_t errorStatus = 0;
  std::int32_t errorIndex = 0;
  std::vector<SnmpVarbind> varbinds;
  std::string enterprise;      // SNMPv1 Trap-PDU, dotted OID
  SnmpIpAddress agentAddress;  // SNMPv1 Trap-PDU
  std::uint8_t status = kPduStatusNormal;

  // Appends a copy, first removing every varbind when clearFirst; returns the new count.
  std::size_t AddVarbind(const SnmpVarbind& varbind, bool clearFirst = false);
  std::size_t VarbindCount() const { return varbinds.size(); }
  // The varbind at index, or null when the index is out of range.
  const SnmpVarbind* VarbindAt(int index) const;
  SnmpVarbind* VarbindAt(int index);
  // The varbind at index; code 1 when the index is out of range.
  SnmpVarbind& Varbind(int index);
  const SnmpVarbind& Varbind(int index) const;

  // Iteration with the caller keeping the position: copy the first (next) varbind into out
  // and return true, or return false past the last one.
  bool FirstVarbind(std::size_t& iteration, SnmpVarbind& out) const;
  bool NextVarbind(std::size_t& iteration, SnmpVarbind& out) const;
  const SnmpVarbind* FirstVarbind(std::size_t& iteration) const;
  const SnmpVarbind* NextVarbind(std::size_t& iteration) const;

  void SetType(std::uint8_t type) { pduType = type; }
  void SetStatus(std::uint8_t flags) { status = flags; }
  std::int32_t GetRequestId() const { return requestId; }
  void ClearVarbinds() { varbinds.clear(); }
  // requestId := NextRequestId().
  void TakeNewRequestId();

  // Replaces the contents with a decoded datagram. Code 1 for a length above 65,507 (nothing is
  // changed); code 2 for malformed data, leaving the message partly filled. enterprise and
  // agentAddress are kept unless the datagram is an SNMPv1 trap.
  void DecodeMessage(const std::uint8_t* bytes, std::size_t length);
  // The encoded message, exactly as long as it is. Codes 1, 2 and 8 of the encoders, 12 when
  // the result cannot be allocated.
  std::vector<std::uint8_t> EncodePdu() const;
};

}  // namespace cvd::snmp
