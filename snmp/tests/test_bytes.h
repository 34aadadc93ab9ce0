// Byte helpers shared by the SNMP tests: hex text to bytes and back, and expecting a code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "snmp_exceptions.h"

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

inline std::string ToHex(const Bytes& bytes) {
  std::string text;
  char octet[4];
  for (auto b : bytes) {
    std::snprintf(octet, sizeof octet, text.empty() ? "%02X" : " %02X", b);
    text += octet;
  }
  return text;
}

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

}  // namespace cvd::snmp::testing
