/*
 * Turns the network monitor's requests into SQL filters, record set appends and single UPDATE
 * statements on top of RadioDatabase. The two look-ups differ only in the filter they hand to
 * getEquipmentRecords. The two bulk writers share one path: reconnect if needed, open the record
 * set for appending, then add one row at a time. The first row that throws ends the call through
 * ReportError, and the rows after it are not tried.
 */
#include "radio/database/zarn_database.h"

namespace cvd::radio {

namespace {

// Yes/No columns compare with TRUE on both engines of this platform.
constexpr const char* kPerformancePollLiteral = "TRUE";

}  // namespace

CZarnDatabase::CZarnDatabase(MessageLogger& log)
    : RadioDatabase(log, Flavour{"CZarnDatabase", kLogProgress, false}) {}

// netAvail_ was built on the base's connection, so it is released before the RadioDatabase part
// goes away. Once the base destructor runs, a virtual call to DropOwnRecordSets no longer reaches
// this class.
CZarnDatabase::~CZarnDatabase() { DropOwnRecordSets(); }

int CZarnDatabase::getAvailPollEquipment(CRSEquipment*& records, std::string& error) {
  // In SQL a NULL state compared with <> is neither true nor false, so without the Is Null branch
  // radios with no state would drop out of the poll.
  const std::string filter = "Category IN (" + std::to_string(kCategoryOstrel) +
                             ") AND (AdministrativeState <> 'NotInService' OR "
                             "AdministrativeState Is Null)";
  return getEquipmentRecords(records, error, filter);
}

int CZarnDatabase::getPerfPollEquipment(int category, CRSEquipment*& records, std::string& error) {
  const std::string filter = "Category IN (" + std::to_string(category) +
                             ") AND (PerformancePoll=" + kPerformancePollLiteral + ")";
  return getEquipmentRecords(records, error, filter);
}

int CZarnDatabase::addNetAvailData(const std::vector<AvailRecord>& records, std::string& error) {
  if (int code = EnsureConnected(error); code != kDbSuccess) return code;
  // Made on first use, after EnsureConnected, and kept for later calls. DropOwnRecordSets empties
  // the pointer, and the next call then builds a new set on the current connection.
  if (!netAvail_) netAvail_ = std::make_unique<CRSNetAvail>(connection());
  if (int code = OpenForAppend(*netAvail_, "addNetAvailData", error); code != kDbSuccess)
    return code;
  for (const AvailRecord& record : records) {
    try {
      netAvail_->Add(record);
    } catch (const db::DbError& failure) {
      return ReportError("addNetAvailData", failure, error);
    }
  }
  return kDbSuccess;
}

int CZarnDatabase::AddPerfStatsData(const std::vector<PerfSample>& samples, std::string& error) {
  if (int code = EnsureConnected(error); code != kDbSuccess) return code;
  if (int code = OpenForAppend(perfStatsSet(), "AddPerfStatsData", error); code != kDbSuccess)
    return code;
  for (const PerfSample& sample : samples) {
    try {
      perfStatsSet().Add(sample);
    } catch (const db::DbError& failure) {
      return ReportError("AddPerfStatsData", failure, error);
    }
    // A failed update costs only this radio's RSSI, unless it dropped the connection.
    const int updated = ExecSQL("UPDATE Equipment SET RSSI = ? WHERE IPAddress = ?",
                                {static_cast<double>(sample.rssi), sample.ipAddress}, error);
    // By this point the sample's PerfStats row has already been added, so a return here still
    // leaves that row stored.
    if (updated != kDbSuccess && !IsConnected()) return kDbOperationFailed;
  }
  return kDbSuccess;
}

int CZarnDatabase::updatePartnerID(std::int32_t equipmentId, const std::string& partner,
                                   std::string& error) {
  // The values bind to the question marks in order, so partner comes first although equipmentId is
  // the first parameter.
  return ExecSQL("UPDATE Equipment SET PartnerID = ? WHERE EquipmentID = ?", {partner, equipmentId},
                 error);
}

}  // namespace cvd::radio
