// Subnet membership and operating-system decoding.
#include <gtest/gtest.h>

#include "libs/inventory/cvd_util.h"
#include "libs/inventory/machine_type.h"
#include "libs/inventory/subnet.h"
#include "libs/inventory/tests/test_network.h"

namespace cvd::inventory {
namespace {

using namespace netbrowse::server_type;

TEST(SubnetRule, TrailingZeroOctetsAreWildcardsAndOctetsCompareWhole) {
  struct Case {
    const char* ip;
    const char* subnet;
    bool belongs;
  } cases[] = {
      {"10.0.5.7", "10.0.5.0", true},
      {"10.0.50.7", "10.0.5.0", false},  // third octet only begins like the subnet's
      {"10.0.6.1", "10.0.5.0", false},
      {"10.200.3.4", "10.0.0.0", true},
      {"11.0.0.1", "10.0.0.0", false},
      {"100.0.0.1", "10.0.0.0", false},
      {"172.16.9.9", "172.16.0.0", true},
      {"172.17.9.9", "172.16.0.0", false},
      {"192.0.2.10", "192.0.2.0", true},
      {"192.0.20.10", "192.0.2.0", false},  // an inner zero octet is compared, not a wildcard
      {"192.5.2.10", "192.0.2.0", false},
      {"192.168.1.15", "192.168.1.15", false},  // no wildcard octet: not a subnet
      {"10.0.5.7", "10.0.5", false},
      {"1.2.3.4", "0.0.0.0", false},
      {"10.0.5.7", "", false},
      {"10.0.5.7", "10.0.5.x", false},
      {"10.0.5.7", "10.0.256.0", false},
      {"", "10.0.0.0", false},
      {"-Not Resolved-", "10.0.0.0", false},
      {"10.0.5", "10.0.0.0", false},
  };
  // The C++ rule and the C export have to agree on each case.
  for (const auto& c : cases) {
    EXPECT_EQ(BelongsToSubnet(c.ip, c.subnet), c.belongs) << c.ip << " in " << c.subnet;
    EXPECT_EQ(cvdCheckIfBelongsToSubnet(c.ip, c.subnet), c.belongs ? kCvdTrue : kCvdFalse);
  }
  EXPECT_EQ(cvdCheckIfBelongsToSubnet(nullptr, "10.0.0.0"), kCvdFalse);
  EXPECT_EQ(cvdCheckIfBelongsToSubnet("10.0.0.1", nullptr), kCvdFalse);
}

TEST(MachineType, DecodesPlatformVersionAndServerBits) {
  struct Case {
    int platform, major, minor;
    std::uint32_t type;
    // Tells whether the platform was recognised, not whether a system was named: platform 500,
    // version 4.0 with kWorkstation gives true together with kCvdOsUnknown.
    bool known;
    int code;
  } cases[] = {
      {400, 4, 0, kWorkstation, true, kCvdOsWindows95},
      {400, 4, 10, kWorkstation, true, kCvdOsWindows98},
      {400, 4, 90, kWorkstation, true, kCvdOsWindowsMe},
      {400, 5, 0, 0, true, kCvdOsWindowsMe},
      {500, 5, 0, kWorkstation | kNt, true, kCvdOs2000Professional},
      {500, 5, 0, kServerNt | kNt, true, kCvdOs2000Server},
      {500, 5, 0, kDomainController, true, kCvdOs2000Server},
      {500, 5, 1, kWorkstation | kNt, true, kCvdOsXp},
      {500, 5, 1, kServerNt, true, kCvdOsXpServer},
      {500, 6, 0, 0, true, kCvdOsXp},
      {500, 4, 0, kClusterNt | kNt | kServerNt, true, kCvdOsNtCluster},  // the cluster flag first
      {500, 4, 0, kNt | kServerNt, true, kCvdOsNtServer},
      {500, 4, 0, kNt | kDomainController, true, kCvdOsNtServer},
      {500, 4, 0, kNt | kServer, true, kCvdOsNtWorkstation},  // a plain server bit is no NT server
      {500, 3, 51, kNt, true, kCvdOsNtWorkstation},
      {500, 4, 0, kWorkstation, true, kCvdOsUnknown},
      {300, 4, 0, kNt, false, kCvdOsUnknown},
      {0, 0, 0, 0, false, kCvdOsUnknown},
  };
  for (const auto& c : cases) {
    // The code is compared for the cases that return false too, so the output has to be written on
    // both paths.
    int code = -5;
    EXPECT_EQ(DecodeMachineType(c.platform, c.major, c.minor, c.type, code), c.known)
        << c.platform << " " << c.major << "." << c.minor << " 0x" << std::hex << c.type;
    EXPECT_EQ(code, c.code) << c.platform << " " << c.major << "." << c.minor << " 0x" << std::hex
                            << c.type;
    int exported = -5;
    EXPECT_EQ(cvdGetMachineType(c.platform, c.major, c.minor, int(c.type), &exported),
              c.known ? kCvdTrue : kCvdFalse);
    EXPECT_EQ(exported, c.code);
  }
}

// This overload replaces a minor version of 0 before decoding. OLDBOX is passed as 4.0, its
// registry-version 4.10 gives minor 10, and the result is the one for 400, 4.10. The look-up
// ignores case and leading backslashes; a computer that is not in the map, or an empty name,
// leaves the 0 in place.
TEST(MachineType, AMinorVersionOfZeroIsReadFromTheComputersOwnRegistry) {
  auto network = testing::MapNetwork();
  struct Case {
    int platform, major, minor;
    std::uint32_t type;
    const char* computer;
    int code;
  } cases[] = {
      {400, 4, 0, kWorkstation, "OLDBOX", kCvdOsWindows98},  // its registry states 4.10
      {400, 4, 0, kWorkstation, "\\\\oldbox", kCvdOsWindows98},
      {400, 4, 3, kWorkstation, "OLDBOX", kCvdOsWindowsMe},  // a reported minor is kept
      {500, 5, 0, kServerNt, "FILES", kCvdOsXpServer},       // 5.2
      {500, 5, 0, kServerNt, "host1", kCvdOs2000Server},     // keeps no version: stays 0
      {500, 5, 0, kServerNt, "NOWHERE", kCvdOs2000Server},
      {500, 5, 0, kServerNt, "", kCvdOs2000Server},
  };
  for (const auto& c : cases) {
    int code = 0;
    EXPECT_TRUE(
        DecodeMachineType(*network, c.platform, c.major, c.minor, c.type, code, c.computer));
    EXPECT_EQ(code, c.code) << c.computer;
  }
  // The part after the first dot is read as a whole number, so "4.10" gives 10 and not 1. A part
  // that is missing or not numeric gives 0, the same as a version that states no minor.
  EXPECT_EQ(MinorVersionOf("4.10"), 10);
  EXPECT_EQ(MinorVersionOf("5.1.2600"), 1);
  EXPECT_EQ(MinorVersionOf("5"), 0);
  EXPECT_EQ(MinorVersionOf("5.x"), 0);
}

}  // namespace
}  // namespace cvd::inventory
