// The firmware parameters of a radio and the choice of the image it runs.
#include <string>
#include <vector>

#include "radio/api/radio_api.h"
#include "radio/api/radio_objects.h"

namespace cvd::radio {

namespace {

// The firmware parameters of a family, in the order they are reported; none for a family
// without firmware objects.
std::vector<std::string> FirmwareOids(int family) {
  std::vector<std::string> oids;
  if (family == kFamily1) {
    oids.push_back(E(".1.1.1.1.1.1.12.0"));
    for (int n = 2; n <= 11; ++n) oids.push_back(E(".1.1.1.1.1.1." + std::to_string(n) + ".0"));
  } else if (family == kFamily2 || family == kFamily7) {
    oids = {E(".5.4.1.11.0"), E(".5.4.1.9.0"), E(".5.4.1.10.0")};
  }
  return oids;
}

}  // namespace

std::size_t FirmwareValueCount(int family) { return FirmwareOids(family).size(); }

int GetFWParams(const char* address, int family, char (*values)[256], const char* community) {
  if (values == nullptr) return kZarnBadArgument;
  std::vector<std::string> oids = FirmwareOids(family);
  if (oids.empty()) return kZarnUnknownFamily;
  return ReadRadioObjects(address, oids, values, community);
}

int ActivateFWImage(const char* address, int family, int image, const char* community) {
  std::string oid;
  if (family == kFamily1) {
    oid = E(".1.1.1.1.1.14.2.0");
  } else if (family == kFamily2 || family == kFamily7) {
    oid = E(".5.4.1.8.0");
  } else {
    return kZarnUnknownFamily;
  }
  return WriteRadioObjects(address, {{oid, 2, std::to_string(image)}}, community);
}

}  // namespace cvd::radio
