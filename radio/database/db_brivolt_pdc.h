// The gateway collector's database: the gateway's communities from Equipment, and the
// alarm state and RSSI of each unit met in a gateway's diagnostic tables. Its PerfStats set
// (perfStatsSet, with OpenForAppend) takes the collector's samples.
#pragma once

#include <string>
#include <vector>

#include "radio/database/radio_database.h"

namespace cvd::radio {

// One unit behind a gateway, from its newest diagnostic record.
struct UnitEntry {
  std::string address;  // gateway:network:unit
  std::int32_t alarmState = 0;
  float rssi = 0;
};

class CDbBrivoltPDC : public RadioDatabase {
 public:
  explicit CDbBrivoltPDC(MessageLogger& log);

  // "public" and "private", replaced by the non-empty ReadCommunity and WriteCommunity of the
  // gateway's first Equipment row. Returns the code of the look-up.
  int getCommunityStrings(const std::string& gateway, std::string& error,
                          std::string& readCommunity, std::string& writeCommunity);
  // Updates AlarmState and RSSI of each unit's Equipment rows; a failure is logged and the
  // next unit follows. Always 0.
  int updateAlarmAndRSSI(const std::vector<UnitEntry>& units, std::string& error);

  using RadioDatabase::OpenForAppend;
  using RadioDatabase::perfStatsSet;
  using RadioDatabase::ReportError;
};

}  // namespace cvd::radio
