// snmpprobe's command line and set values: numbers are decimal whatever their leading zeros,
// each type takes exactly its range, and the types carry net-snmp's tools' tags.
#include "snmp/probe/probe_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace cvd::snmp::probe {
namespace {

// One set operand and its expected outcome. Refused rows leave syntax at 0, which is not compared
// because the loop moves on after the exception check.
struct ValueCase {
  const char* type;
  const char* text;
  std::optional<std::uint32_t> value;  // nothing: refused
  std::uint8_t syntax = 0;
};

// Leading zeros must not switch to octal: "010" is 10, not 8, and "08" is accepted. The integer
// rows sit on both sides of each signed 32-bit limit, the unsigned ones at 4294967295 and one
// above.
TEST(ProbeSetValue, NumbersAreDecimalAndMustFitTheirType) {
  const ValueCase cases[] = {
      {"i", "010", 10u, kSyntaxInteger},
      {"i", "-2147483648", 0x80000000u, kSyntaxInteger},
      {"i", "2147483647", 0x7FFFFFFFu, kSyntaxInteger},
      {"i", "2147483648", std::nullopt},
      {"i", "-2147483649", std::nullopt},
      {"i", "0x10", std::nullopt},
      {"i", "08", 8u, kSyntaxInteger},
      {"i", " 5", std::nullopt},
      {"i", "+5", std::nullopt},
      {"i", "5x", std::nullopt},
      {"i", "", std::nullopt},
      {"u", "0100", 100u, kSyntaxGauge32},
      {"u", "4294967295", 0xFFFFFFFFu, kSyntaxGauge32},
      {"u", "4294967296", std::nullopt},
      {"u", "-1", std::nullopt},
      {"g", "7", 7u, kSyntaxGauge32},
      {"c", "0", 0u, kSyntaxCounter32},
      {"t", "0077", 77u, kSyntaxTimeTicks},
      {"t", "99999999999999999999", std::nullopt},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
    if (!c.value) {
      EXPECT_THROW(ParseSetOperand("1.3.6.1.2.1.1.7.0", c.type, c.text), std::invalid_argument);
      continue;
    }
    SnmpVarbind varbind = ParseSetOperand("1.3.6.1.2.1.1.7.0", c.type, c.text);
    EXPECT_EQ(varbind.syntax(), c.syntax);
    // Signed results are cast to unsigned so that one column serves every type: -2147483648 is
    // expected as 0x80000000.
    EXPECT_EQ(c.syntax == kSyntaxInteger ? static_cast<std::uint32_t>(varbind.GetInteger())
                                         : varbind.GetUnsigned(),
              *c.value);
  }
}

// Upper and lower case digits mix, and the leading 00 must survive as an octet of its own.
TEST(ProbeSetValue, HexStringsTakePairsOfHexDigits) {
  SnmpVarbind varbind = ParseSetOperand("1.3.6.1.2.1.1.7.0", "x", "00ff7A");
  auto octets = varbind.octets();
  EXPECT_EQ(std::vector<std::uint8_t>(octets.begin(), octets.end()),
            (std::vector<std::uint8_t>{0x00, 0xFF, 0x7A}));
  // "0" fails for its odd length. "-1", "+1" and " 1" have an even length, so only a check of each
  // character refuses them, where a lenient number parser might accept the sign or blank.
  for (const char* bad : {"0", "0g", "-1", "+1", " 1"}) {
    EXPECT_THROW(ParseSetOperand("1.3.6.1.2.1.1.7.0", "x", bad), std::invalid_argument) << bad;
  }
}

TEST(ProbeCommandLine, OptionNumbersAreDecimal) {
  // Read as octal, "0161" would give 113 and "0100" 64, while "09" would not be a number at all.
  ProbeCommand command = ParseProbeCommand(
      {"-p", "0161", "-t", "0100", "-r", "09", "127.0.0.1", "get", "1.3.6.1.2.1.1.5.0"});
  EXPECT_EQ(command.port, 161);
  EXPECT_EQ(command.timeoutMs, 100);
  EXPECT_EQ(command.retries, 9);
  // Port 0 is refused as well as 65536, the first value beyond 16 bits, and so is a number with
  // trailing text.
  for (const char* bad : {"0x10", "65536", "0", "-1", "16x"}) {
    EXPECT_THROW(ParseProbeCommand({"-p", bad, "127.0.0.1", "get", "1.3"}), std::invalid_argument)
        << bad;
  }
}

}  // namespace
}  // namespace cvd::snmp::probe
