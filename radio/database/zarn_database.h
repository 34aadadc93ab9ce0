// The network monitor's database: Equipment look-ups for the availability and performance
// polls, and the NetAvail and PerfStats rows they store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "radio/database/radio_database.h"

namespace cvd::radio {

class CZarnDatabase : public RadioDatabase {
 public:
  explicit CZarnDatabase(MessageLogger& log);
  ~CZarnDatabase() override;

  // Ostrel radios not marked "NotInService".
  int getAvailPollEquipment(CRSEquipment*& records, std::string& error);
  // Radios of `category` marked for the performance poll.
  int getPerfPollEquipment(int category, CRSEquipment*& records, std::string& error);
  // Stores one NetAvail row per record, in order; rows stored before a failure stay.
  int addNetAvailData(const std::vector<AvailRecord>& records, std::string& error);
  // Stores one PerfStats row per sample and sets the radio's Equipment RSSI to the sample's.
  int AddPerfStatsData(const std::vector<PerfSample>& samples, std::string& error);
  int updatePartnerID(std::int32_t equipmentId, const std::string& partner, std::string& error);

 private:
  void DropOwnRecordSets() override { netAvail_.reset(); }

  std::unique_ptr<CRSNetAvail> netAvail_;
};

}  // namespace cvd::radio
