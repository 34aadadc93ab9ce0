// Which family a radio belongs to (the first family whose objects it answers) and its
// identity values.
#include <cstring>
#include <string>
#include <vector>

#include "radio/api/radio_api.h"
#include "radio/api/radio_objects.h"

namespace cvd::radio {

namespace {

struct FamilyProbe {
  int family;
  std::vector<std::string> oids;
};

// Entries are probed in this order, and each oids list is also the order of the values a caller
// receives. kFamily2 and kFamily7 share their first four objects, so only the objects after them
// tell the two apart.
const std::vector<FamilyProbe>& Probes() {
  static const std::vector<FamilyProbe> probes = {
      {kFamily1,
       {E(".1.1.1.1.1.3.0"), E(".1.1.1.1.1.4.1.0"), E(".1.1.1.1.1.4.5.0"), E(".1.1.1.1.1.5.1.0"),
        E(".1.1.1.1.1.16.0"), E(".1.1.1.2.1.1.0")}},
      {kFamily2,
       {E(".5.2.9.0"), E(".5.2.1.0"), E(".5.2.2.0"), E(".5.2.4.0"), E(".2.1.1.2.1.1.0"),
        E(".2.1.1.2.1.2.0"), E(".2.1.1.2.2.1.0")}},
      {kFamily7, {E(".5.2.9.0"), E(".5.2.1.0"), E(".5.2.2.0"), E(".5.2.4.0"), E(".7.2.2.1.0")}},
      {kFamily10, {E(".2.1.2.2.7.5.1.0"), E(".2.1.2.2.2.1.1.0")}},
  };
  return probes;
}

// The columns of a relayed unit's identity values.
const std::vector<std::string>& RelayedUnitColumns() {
  static const std::vector<std::string> columns = {"1", "2", "6"};
  return columns;
}

// "A:X:Y": a unit X.Y reached through the radio at A.
int ReadRelayedUnit(const std::string& text, int* family, char (*values)[256],
                    const char* community) {
  std::size_t last = text.rfind(':');
  // With the only ':' at index 0, last - 1 would wrap round and the search would find that same
  // ':' again.
  std::size_t middle = last == 0 ? std::string::npos : text.rfind(':', last - 1);
  if (middle == std::string::npos) return kZarnBadAddress;
  std::string radio = text.substr(0, middle);
  std::string unit = text.substr(middle + 1, last - middle - 1) + "." + text.substr(last + 1);
  if (radio.size() > 15) return kZarnBadAddress;
  std::vector<std::string> oids;
  for (const std::string& column : RelayedUnitColumns())
    oids.push_back(E(".7.2.2.3.1." + column + "." + unit));
  int result = ReadRadioObjects(radio.c_str(), oids, values, community);
  if (result == kZarnSuccess) *family = kFamilyRelayed;
  return result;
}

}  // namespace

// Sizes come from the same lists the reads use, so a changed list changes the count with it.
std::size_t RadioConfigValueCount(int family) {
  if (family == kFamilyRelayed) return RelayedUnitColumns().size();
  for (const FamilyProbe& probe : Probes())
    if (probe.family == family) return probe.oids.size();
  return 0;
}

// The family is unknown beforehand, so values needs room for the longest list, the seven texts of
// kFamily2.
int GetRadioConfig(const char* address, int* family, char (*values)[256], const char* community) {
  if (values == nullptr || family == nullptr || address == nullptr) return kZarnBadArgument;
  *family = kFamilyNone;
  if (strnlen(address, 64) > 63) return kZarnBadAddress;
  std::string text(address);
  if (text.find(':') != std::string::npos) return ReadRelayedUnit(text, family, values, community);
  int result = kZarnNoReply;
  for (const FamilyProbe& probe : Probes()) {
    // A failed probe leaves values untouched. Any failure code moves on to the next family, and
    // the last probe's code is what the caller gets when none succeeds.
    result = ReadRadioObjects(address, probe.oids, values, community);
    if (result == kZarnSuccess) {
      *family = probe.family;
      return result;
    }
  }
  return result;
}

}  // namespace cvd::radio
