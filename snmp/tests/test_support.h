// Helpers shared by the SNMP tests: hex text to bytes and back, expecting a code, and the
// varbinds and traps the cases build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/hex_text.h"
#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_pdu.h"

namespace cvd::snmp::testing {

using Bytes = std::vector<std::uint8_t>;

// "30 27 02 01" -> {0x30, 0x27, 0x02, 0x01}
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string octet;
  while (in >> octet) bytes.push_back(static_cast<std::uint8_t>(std::stoul(octet, nullptr, 16)));
  return bytes;
}

// {0x30, 0x27} -> "30 27"
inline std::string ToHex(const Bytes& bytes) { return HexBytes(bytes, " "); }

// The code f throws, or -1 when it throws nothing.
template <typename F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (SnmpExceptions code) {
    return static_cast<int>(code);
  }
  return -1;
}

inline SnmpVarbind Binding(std::string_view oid, std::uint8_t syntax) {
  SnmpVarbind v;
  v.SetOid(oid);
  v.SetSyntax(syntax);
  return v;
}

// An SNMPv1 trap of our test enterprise from 192.0.2.10, generic trap 6 (enterprise-specific),
// without bindings.
inline SnmpPdu TrapV1(const std::string& community, std::int32_t specific,
                      std::uint32_t timeStamp) {
  SnmpPdu trap;
  trap.version = kSnmpVersion1;
  trap.community = community;
  trap.pduType = kPduTrapV1;
  trap.enterprise = "1.3.6.1.4.1.32473.1";
  ParseIpv4Text("192.0.2.10", trap.agentAddress);
  trap.errorStatus = 6;
  trap.errorIndex = specific;
  trap.requestId = static_cast<std::int32_t>(timeStamp);
  return trap;
}

// "1.3" followed by ".1" until the text has `arcs` arcs.
inline std::string OidOfArcs(int arcs) {
  std::string text = "1.3";
  for (int i = 2; i < arcs; ++i) text += ".1";
  return text;
}

}  // namespace cvd::snmp::testing
