// The availability poll of the Ostrel radio network. Access points are polled over SNMP (the
// remote count, then the remote table); a remote is up when an access point reports it with
// state 2 or 3. One cycle stores a NetAvail row per radio ('E'), per access-point cell ('A')
// and for the whole network ('N'), and writes back the access point of each remote whose
// PartnerID was empty.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "radio/api/zarn_server_api.h"
#include "radio/database/radio_records.h"
#include "radio/netmon/radio_poller.h"

namespace cvd::radio {

// Results of PollAccessPoint beside 0.
inline constexpr int kPollUnknownRemote = 6;  // the last reported remote is no known radio
inline constexpr int kPollFailed = 14;

class AvailabilityPoller : public RadioPoller {
 public:
  // Allocates the remote-table buffer; throws std::runtime_error("Malloc Failed") when it
  // cannot.
  AvailabilityPoller(CZarnDatabase& database, MessageLogger& log, const MonitorClock& clock,
                     int intervalMinutes);

  // One cycle: 0, or the code of the database step that failed.
  int RunAvailabilityPoll();
  // Polls the access point `ap` (an element of the element list) and appends its cell record.
  int PollAccessPoint(AvailRecord& ap, std::string& error);

  const std::vector<AvailRecord>& elements() const { return elements_; }
  const std::vector<AvailRecord>& cells() const { return cells_; }

 private:
  static constexpr int kRemoteRows = 255;

  int CountRemotesNaming(const std::string& ap) const;
  AvailRecord* FindElement(const std::string& name);
  void RemoveOrphanRemotes();

  std::vector<std::array<_smObj, 2>> remoteTable_;
  std::vector<_smObj*> remoteRows_;
  std::vector<AvailRecord> elements_;
  std::vector<AvailRecord> cells_;
};

}  // namespace cvd::radio
