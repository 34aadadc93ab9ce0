/*
 * Sets TZ for the length of a test and compares the reported bias with fixed figures. They are
 * seconds west of UTC, so zones east of Greenwich are negative: India, 5 h 30 min ahead, gives -(5
 * * 3600 + 1800) = -19800. The parameterised test takes one zone per case, while the last test
 * changes zone within one test.
 */
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "platform/timezone/timezone.h"
#include "testsupport/temp_dir.h"

namespace {

struct ZoneCase {
  const char* tz;
  std::int32_t bias;
};

class TimeZoneBias : public ::testing::TestWithParam<ZoneCase> {};

// The bias is the standard-time offset whatever the season: zones with daylight saving give
// the same figure in summer as in winter.
TEST_P(TimeZoneBias, IsStandardTimeOffsetInSeconds) {
  cvd::testing::ScopedEnv tz("TZ", GetParam().tz);
  EXPECT_EQ(cvd::GetTimeZoneBiasSeconds(), GetParam().bias);
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeZoneBias,
                         ::testing::Values(ZoneCase{"UTC", 0}, ZoneCase{"EST5EDT", 18000},
                                           ZoneCase{"America/New_York", 18000},
                                           ZoneCase{"Europe/Berlin", -3600},
                                           ZoneCase{"Asia/Kolkata", -19800},
                                           ZoneCase{"Australia/Adelaide", -34200},
                                           ZoneCase{"Pacific/Auckland", -43200}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                           std::string name = info.param.tz;
                           // gtest takes only letters, digits and underscores in a case name, so
                           // "Europe/Berlin" becomes "Europe_Berlin".
                           for (char& c : name)
                             if (!std::isalnum((unsigned char)c)) c = '_';
                           return name;
                         });

TEST(TimeZoneBias, FollowsAChangeOfZone) {
  cvd::testing::ScopedEnv first("TZ", "Asia/Tokyo");
  EXPECT_EQ(cvd::GetTimeZoneBiasSeconds(), -32400);
  // Replaces the zone after a first reading; a bias kept from that call would still be -32400.
  cvd::testing::ScopedEnv second("TZ", "America/Los_Angeles");
  EXPECT_EQ(cvd::GetTimeZoneBiasSeconds(), 28800);
}

}  // namespace
