// The radios' own MIB objects and the fixed request settings every radio operation uses.
#pragma once

#include <string>
#include <vector>

#include "radio/api/zarn_server_api.h"

namespace cvd::radio {

// The radio maker's enterprise prefix; E(".5.4.1.8.0") is an object under it.
inline constexpr const char* kRadioEnterprise = "1.3.6.1.4.1.52173";
inline std::string E(const std::string& suffix) { return kRadioEnterprise + suffix; }

// Radio families.
inline constexpr int kFamilyNone = -1;
inline constexpr int kFamily1 = 1;
inline constexpr int kFamily2 = 2;
inline constexpr int kFamilyRelayed = 5;  // a unit reached through the radio at A of "A:X:Y"
inline constexpr int kFamily7 = 7;
inline constexpr int kFamily10 = 10;

// Every radio request waits 3000 ms per attempt, 3 attempts.
inline constexpr long kRadioTimeoutMs = 3000;
inline constexpr int kRadioAttempts = 3;

// Milliseconds an attempt of this process waits, 1 to kRadioTimeoutMs; tests set it to try a
// silent radio without waiting out every attempt. Unset or out of range: kRadioTimeoutMs.
inline constexpr const char* kRadioTimeoutVariable = "CVD_RADIO_TIMEOUT_MS";

// The wait of one attempt in this process (kRadioTimeoutVariable).
long RadioTimeoutMs();

// One GET of the objects; on success their value texts go to values in order.
int ReadRadioObjects(const char* address, const std::vector<std::string>& oids, char (*values)[256],
                     const char* community);

// One SET of the objects (oid, type, value text).
struct RadioWrite {
  std::string oid;
  int type;
  std::string value;
};
int WriteRadioObjects(const char* address, const std::vector<RadioWrite>& writes,
                      const char* community);

// How many value texts getRadioConfig writes for a radio of `family`, and getFWParams for
// `family` (0 for a family without such objects).
std::size_t RadioConfigValueCount(int family);
std::size_t FirmwareValueCount(int family);

}  // namespace cvd::radio
