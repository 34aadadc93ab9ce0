// The rows the radio programs read and write, in memory: an Equipment row, an availability
// record (a NetAvail row plus what the availability poll keeps beside it) and a performance
// sample (a PerfStats row).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace cvd::radio {

// Radio families (Equipment.Category) and roles (Equipment.Role) of Ostrel radios.
inline constexpr int kCategoryRyndel = 1;
inline constexpr int kCategoryOstrel = 2;
inline constexpr int kRoleAccessPoint = 5;
inline constexpr int kRoleFirstRemote = 1;
inline constexpr int kRoleLastRemote = 4;

// "No value" of a measured column.
inline constexpr float kNoValue = -127.0f;

struct EquipmentRecord {
  std::int32_t equipmentId = 0;
  std::int32_t unitId = 0;
  std::string interfaceType{};
  std::string dnsName{};
  std::string ipAddress{};
  std::string macAddress{};
  std::string bandwidth{};
  int category = 0;
  std::string model{};
  int role = 0;
  std::string partnerId{};
  std::string serialNumber{};
  bool snmpEnabled = false;
  std::string administrativeState{};
  std::string operatingState{};
  std::string softwareVersion{};
  std::string readCommunity{};
  std::string writeCommunity{};
  bool keepAlivePoll = false;
  bool performancePoll = false;
  bool onWatch = false;
  std::string watchStarted{};  // local date and time as stored, empty when NULL
  std::int32_t alarmState = 0;
  float rssi = 0;
};

struct AvailRecord {
  std::int32_t objId = 0;
  char objType = 'E';  // 'E' network element, 'A' access-point cell, 'N' network
  std::string objName{};
  char recType = 'R';
  std::time_t beginTime = 0;
  std::time_t endTime = 0;
  std::int16_t interval = 0;  // minutes
  std::int32_t nodes = 0;
  float availability = 0;
  // Beside the row, for the poll.
  std::int16_t category = 0;
  std::int16_t role = 0;
  std::string partner{};
  std::string administrativeState{};
  std::string readCommunity{};
  std::int16_t partnerMark = 0;  // kPartnerFilledIn: write the partner back to Equipment
};

inline constexpr std::int16_t kPartnerFilledIn = 2;

struct PerfSample {
  std::string ipAddress{};
  std::time_t collectionTime = 0;
  std::string recType = "N";
  std::optional<std::int16_t> dayOfWeek{};  // 1 Sunday .. 7 Saturday; NULL when not set
  std::optional<std::int16_t> hour{};
  std::int16_t interval = 0;  // seconds
  float rssi = kNoValue;
  float snr = kNoValue;
  float supplyV = kNoValue;
  float regV = kNoValue;
  float temperature = kNoValue;
  float txPower = kNoValue;
  float analogIn = kNoValue;
};

// "YYYY-MM-DD HH:MM:SS" of `when` in local time: how Date/Time columns are written.
std::string LocalDateTimeText(std::time_t when);

}  // namespace cvd::radio
