/*
 * Runs one availability cycle: loads the radios to poll from the database, asks the access points
 * over SNMP about their remotes, and stores the results. RunAvailabilityPoll drives it and fills
 * two lists that last until the next cycle: elements_, with one record per radio, and cells_, with
 * one per access point and the network record last. PollAccessPoint marks remotes directly in
 * elements_, so orphans are removed before the polling and the network figure is computed after
 * it. Access points found for remotes are written back only once both lists are saved.
 */
#include "radio/netmon/availability_poller.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/text/string_printf.h"
#include "radio/common/c_numbers.h"

namespace cvd::radio {

namespace {

constexpr const char* kRemoteCountOid = "1.3.6.1.4.1.52173.2.1.1.4.2.1.1.0";
constexpr const char* kRemoteAddressColumn = "1.3.6.1.4.1.52173.2.1.1.4.2.1.3.1.3";
constexpr const char* kRemoteStateColumn = "1.3.6.1.4.1.52173.2.1.1.4.2.1.3.1.4";
constexpr const char* kNetworkName = "Ostrel Network";
constexpr const char* kNewRemote =
    "New remote found! AP=%s, Remote=%s. This remote does not exist in Zarnox database. "
    "Availability data will not be collected for this remote.";

bool IsRemote(const AvailRecord& element) {
  return element.role >= kRoleFirstRemote && element.role <= kRoleLastRemote;
}

}  // namespace

AvailabilityPoller::AvailabilityPoller(CZarnDatabase& database, MessageLogger& log,
                                       const MonitorClock& clock, int intervalMinutes)
    : RadioPoller(database, log, clock, intervalMinutes) {
  try {
    // remoteRows_ points into remoteTable_, so the table gets its full size first and must not be
    // resized later, which could leave those pointers dangling.
    remoteTable_.resize(kRemoteRows);
    for (auto& row : remoteTable_) remoteRows_.push_back(row.data());
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Malloc Failed");
  }
}

int AvailabilityPoller::RunAvailabilityPoll() {
  // Cleared before the query, so that after a failed one neither list still shows the previous
  // cycle.
  elements_.clear();
  cells_.clear();
  std::string error;
  CRSEquipment* records = nullptr;
  if (int code = database_.getAvailPollEquipment(records, error); code != kDbSuccess) {
    log_.Log(kLogError, "Unable to get the equipment list to poll.");
    return code;
  }
  // Read once, so the rows of a cycle share one time however long the polling takes.
  const std::time_t now = clock_.Now();
  for (; !records->IsEOF(); records->MoveNext()) {
    const EquipmentRecord& row = records->record();
    AvailRecord element;
    element.objId = row.equipmentId;
    element.objType = 'E';
    element.objName = row.ipAddress;
    element.recType = 'R';
    element.beginTime = element.endTime = now;
    element.interval = static_cast<std::int16_t>(intervalMinutes_);
    element.nodes = 1;
    // Zero stands until an access point reports the radio as up, so the remotes of one that does
    // not answer are stored as down.
    element.availability = 0;
    element.category = static_cast<std::int16_t>(row.category);
    element.role = static_cast<std::int16_t>(row.role);
    element.partner = row.partnerId;
    element.administrativeState = row.administrativeState;
    element.readCommunity = row.readCommunity;
    element.partnerMark = 0;
    log_.Log(kLogDetail, "Retrieved - ObjId=%d, ObjName=%s, Role=%d", element.objId,
             element.objName.c_str(), element.role);
    elements_.push_back(std::move(element));
  }

  RemoveOrphanRemotes();

  log_.Log(kLogDetail, "Polling nodes ...");
  for (AvailRecord& element : elements_) {
    log_.Log(kLogDetail, "NE> ObjId=%d, ObjName=%s, Role=%d", element.objId,
             element.objName.c_str(), element.role);
    // The result is not used: an access point that fails has already recorded itself and its cell
    // as down, and the next one is still polled.
    if (element.role == kRoleAccessPoint) PollAccessPoint(element, error);
  }

  AvailRecord network;
  network.objId = 0;
  network.objType = 'N';
  network.objName = kNetworkName;
  network.recType = 'R';
  network.beginTime = network.endTime = now;
  network.interval = static_cast<std::int16_t>(intervalMinutes_);
  // Counts radios, not cells: 5 elements of which 2 are above zero give 2 / 5 = 0.4.
  network.nodes = static_cast<std::int32_t>(elements_.size());
  const auto up = std::count_if(elements_.begin(), elements_.end(),
                                [](const AvailRecord& e) { return e.availability > 0; });
  // An empty network (every remote removed above) counts as unavailable.
  network.availability = network.nodes > 0 ? static_cast<float>(up) / network.nodes : 0.0f;
  cells_.push_back(network);

  log_.Log(kLogDetail, "Saving availability data for network elements.");
  if (int code = database_.addNetAvailData(elements_, error); code != kDbSuccess) {
    log_.Log(kLogError, "Error in adding availability data for network elements.");
    return code;
  }
  log_.Log(kLogDetail, "Saving availability data for AP Cells and Network.");
  if (int code = database_.addNetAvailData(cells_, error); code != kDbSuccess) {
    log_.Log(kLogError, "Error in adding availability data for AP Cells.");
    return code;
  }
  log_.Log(kLogDetail, "Updating AP entry for remotes ...");
  for (const AvailRecord& element : elements_) {
    if (element.partnerMark != kPartnerFilledIn) continue;
    log_.Log(kLogDetail, "Setting AP=%s for remote=%s[%d]", element.partner.c_str(),
             element.objName.c_str(), element.objId);
    database_.updatePartnerID(element.objId, element.partner, error);
  }
  return 0;
}

// Drops remotes whose partner is not among the list's access points. A remote with an empty
// partner stays, because the poll can still fill it in. The names are copied first, since erase_if
// moves elements while it works.
void AvailabilityPoller::RemoveOrphanRemotes() {
  std::vector<std::string> accessPoints;
  for (const AvailRecord& element : elements_)
    if (element.role == kRoleAccessPoint) accessPoints.push_back(element.objName);
  std::erase_if(elements_, [&](const AvailRecord& element) {
    if (!IsRemote(element) || element.partner.empty()) return false;
    if (std::find(accessPoints.begin(), accessPoints.end(), element.partner) != accessPoints.end())
      return false;
    log_.Log(kLogDetail, "Removing remote <%s> from poll list.", element.objName.c_str());
    return true;
  });
}

int AvailabilityPoller::CountRemotesNaming(const std::string& ap) const {
  return static_cast<int>(
      std::count_if(elements_.begin(), elements_.end(),
                    [&](const AvailRecord& e) { return IsRemote(e) && e.partner == ap; }));
}

// The pointer leads into elements_, so it holds only while that vector is not resized.
AvailRecord* AvailabilityPoller::FindElement(const std::string& name) {
  for (AvailRecord& element : elements_)
    if (element.objName == name) return &element;
  return nullptr;
}

int AvailabilityPoller::PollAccessPoint(AvailRecord& ap, std::string& error) {
  log_.Log(kLogDetail, "Polling AP> ObjId=%d, ObjName=%s", ap.objId, ap.objName.c_str());
  // The copy gives the cell the access point's id, name, times and interval; only type, nodes and
  // availability differ.
  AvailRecord cell = ap;
  cell.objType = 'A';
  // The access point is a node of its own cell, hence the 1. This figure is also what a failed
  // poll stores.
  int nodes = 1 + CountRemotesNaming(ap.objName);
  cell.nodes = nodes;
  const std::string& community = CommunityFor(ap.readCommunity);

  // Shared by both requests. It resets ap.availability because that is already 1 when the count
  // was answered and only the table request fails.
  auto fail = [&](const char* format, int code) {
    ap.availability = 0;
    cell.availability = 0;
    cells_.push_back(cell);
    error = StringPrintf(format, ap.objName.c_str(), code);
    log_.Log(kLogProgress, "%s", error.c_str());
    return kPollFailed;
  };

  _smObj count{};
  // The object starts zeroed and one byte is held back, so the OID stays terminated.
  std::strncpy(count.oid, kRemoteCountOid, sizeof count.oid - 1);
  int result =
      getMibObjects(ap.objName.c_str(), &count, 1, community.c_str(), timeoutMs_, retries_);
  if (result != kZarnSuccess) return fail("Poll FAILED for %s. Error Code = %d", result);

  const int remotes = AtoiText(count.value);
  log_.Log(kLogDetail, "Number of remotes = %d", remotes);
  ap.availability = 1.0f;
  int up = 1;
  int found = 1;
  int outcome = 0;
  if (remotes > 0) {
    // The whole buffer is offered: the table may list more remotes than the count said.
    char* columns[] = {const_cast<char*>(kRemoteAddressColumn),
                       const_cast<char*>(kRemoteStateColumn), nullptr};
    // Capacity on the way in; afterwards the loop takes it as the number of rows received.
    int rows = kRemoteRows;
    int width = 2;
    result = getMibTable(ap.objName.c_str(), columns, remoteRows_.data(), &rows, &width,
                         community.c_str(), timeoutMs_, retries_);
    if (result != kZarnSuccess)
      return fail("FAILED to get OstrelRemoteTable from %s. Error Code = %d", result);
    for (int i = 0; i < rows; ++i) {
      const std::string address = remoteTable_[i][0].value;
      const int state = AtoiText(remoteTable_[i][1].value);
      log_.Log(kLogDetail, "Remote %d> IPAddr=%s, State=%d", i + 1, address.c_str(), state);
      AvailRecord* remote = FindElement(address);
      // An unknown remote is skipped before it is counted, so it changes neither the nodes nor the
      // availability of the cell.
      if (remote == nullptr) {
        log_.Log(kLogProgress, kNewRemote, ap.objName.c_str(), address.c_str());
        outcome = kPollUnknownRemote;
        continue;
      }
      // Undoes the mark of an earlier unknown remote: the last row decides the result.
      outcome = 0;
      ++found;
      // When several access points report the same remote, the one polled last decides its
      // availability, while cells already stored keep their figure.
      if (state == 2 || state == 3) {
        remote->availability = 1.0f;
        ++up;
      } else {
        remote->availability = 0;
      }
      // The first access point to report the remote becomes its partner; later ones find the field
      // filled.
      if (remote->partner.empty()) {
        remote->partner = ap.objName;
        remote->partnerMark = kPartnerFilledIn;
      }
    }
  }
  // Remotes without a partner were not in the first count. With one named remote and one unnamed,
  // nodes starts at 2 and found reaches 3, so 3 is used. As up never exceeds found, the ratio
  // stays at or below 1.
  if (found > nodes) nodes = found;
  cell.nodes = nodes;
  cell.availability = static_cast<float>(up) / static_cast<float>(nodes);
  cells_.push_back(cell);
  return outcome;
}

}  // namespace cvd::radio
