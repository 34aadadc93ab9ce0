/*
 * Loads Equipment rows into EquipmentRecord values and writes availability and performance samples
 * through parameterised INSERT statements. An Equipment query is read into memory as a whole, so
 * callers walk a snapshot that changes only when the set is opened again or closed. An append set
 * builds its INSERT once from its column list, and each Add then hands over its values in that
 * same order. Rows are matched to columns by position in both directions, so a column list and the
 * code that reads or fills it have to change together.
 */
#include "radio/database/record_sets.h"

#include "radio/common/local_time.h"

namespace cvd::radio {

namespace {

// Every Equipment column in table order: the row is read by position.
constexpr const char* kEquipmentColumns =
    "EquipmentID, UnitID, InterfaceType, DNSName, IPAddress, MACAddress, Bandwidth, Category, "
    "Model, Role, PartnerID, SerialNumber, SNMPEnablee, AdministrativeState, OperatingState, "
    "SoftwareVer, ReadCommunity, WriteCommunity, KeepAlivePoll, PerformancePoll, OnWatch, "
    "WatchStarted, AlarmState, RSSI";

// The indexes are positions in kEquipmentColumns: a column put in the middle of that list shifts
// every index after it. Flags are read as integers, with any non-zero value meaning true.
EquipmentRecord EquipmentFromRow(const db::Row& row) {
  EquipmentRecord e;
  e.equipmentId = row.int32(0);
  e.unitId = row.int32(1);
  e.interfaceType = row.text(2);
  e.dnsName = row.text(3);
  e.ipAddress = row.text(4);
  e.macAddress = row.text(5);
  e.bandwidth = row.text(6);
  e.category = row.int32(7);
  e.model = row.text(8);
  e.role = row.int32(9);
  e.partnerId = row.text(10);
  e.serialNumber = row.text(11);
  e.snmpEnabled = row.int32(12) != 0;
  e.administrativeState = row.text(13);
  e.operatingState = row.text(14);
  e.softwareVersion = row.text(15);
  e.readCommunity = row.text(16);
  e.writeCommunity = row.text(17);
  e.keepAlivePoll = row.int32(18) != 0;
  e.performancePoll = row.int32(19) != 0;
  e.onWatch = row.int32(20) != 0;
  e.watchStarted = row.text(21);
  e.alarmState = row.int32(22);
  e.rssi = static_cast<float>(row.real(23));
  return e;
}

db::Param Letter(char letter) { return std::string(1, letter); }

// An unset value becomes a null parameter, stored as SQL NULL; a set one is widened to 32 bits
// first.
template <class T>
db::Param Optional(const std::optional<T>& value) {
  if (!value) return nullptr;
  return static_cast<std::int32_t>(*value);
}

}  // namespace

std::string LocalDateTimeText(std::time_t when) { return LocalTimeText(when, "%Y-%m-%d %H:%M:%S"); }

// Takes effect at the next Open; rows already loaded stay as they are. The text goes into the SQL
// unchanged, so each "?" in it needs its value in params, in order.
void CRSEquipment::SetFilter(std::string filter, std::vector<db::Param> params) {
  filter_ = std::move(filter);
  params_ = std::move(params);
}

void CRSEquipment::SetSort(std::string sort) { sort_ = std::move(sort); }

void CRSEquipment::Open() {
  std::string sql = std::string("SELECT ") + kEquipmentColumns + " FROM Equipment";
  // With the filter "IPAddress = ?" and no sort, the statement ends in "FROM Equipment WHERE
  // IPAddress = ? ORDER BY EquipmentID".
  if (!filter_.empty()) sql += " WHERE " + filter_;
  sql += " ORDER BY " + (sort_.empty() ? std::string("EquipmentID") : sort_);
  // Reset before the query runs: if it throws, the set is left closed and empty instead of showing
  // the rows of the previous request.
  open_ = false;
  rows_.clear();
  position_ = 0;
  for (const db::Row& row : connection_.query(sql, params_)) rows_.push_back(EquipmentFromRow(row));
  open_ = true;
}

void CRSEquipment::Close() {
  open_ = false;
  rows_.clear();
  position_ = 0;
}

AppendOnlySet::AppendOnlySet(db::Connection& connection, std::string table,
                             std::vector<std::string> columns)
    : connection_(connection), table_(std::move(table)), columns_(std::move(columns)) {
  std::string names, markers;
  for (const std::string& column : columns_) {
    names += (names.empty() ? "" : ", ") + column;
    markers += markers.empty() ? "?" : ", ?";
  }
  // Columns {A, B} of table T give "INSERT INTO T (A, B) VALUES (?, ?)".
  insert_ = "INSERT INTO " + table_ + " (" + names + ") VALUES (" + markers + ")";
}

void AppendOnlySet::Open() {
  std::string names;
  for (const std::string& column : columns_) names += (names.empty() ? "" : ", ") + column;
  // The condition matches no row, but the database still has to resolve the table and column
  // names, so a missing one throws here, before the set counts as open.
  connection_.query("SELECT " + names + " FROM " + table_ + " WHERE 1 = 0");
  // A read-only connection does not fail the Open; it only clears this flag, so callers check
  // CanAppend before adding rows.
  canAppend_ = !connection_.readOnly();
  open_ = true;
}

void AppendOnlySet::Append(const std::vector<db::Param>& values) {
  connection_.execute(insert_, values);
}

CRSNetAvail::CRSNetAvail(db::Connection& connection)
    : AppendOnlySet(connection, "NetAvail",
                    {"ObjID", "ObjType", "ObjName", "RecType", "BeginTime", "EndTime", "Interval",
                     "Nodes", "Availability"}) {}

// The order follows the column list in the constructor. The 16-bit interval is widened and the
// float passed as double, to fit the parameter types.
void CRSNetAvail::Add(const AvailRecord& r) {
  Append({r.objId, Letter(r.objType), r.objName, Letter(r.recType), LocalDateTimeText(r.beginTime),
          LocalDateTimeText(r.endTime), std::int32_t{r.interval}, r.nodes,
          static_cast<double>(r.availability)});
}

CRSPerfStats::CRSPerfStats(db::Connection& connection)
    : AppendOnlySet(connection, "PerfStats",
                    {"IPAddress", "CollectionTime", "RecType", "DayOfWeek", "Hour", "Interval",
                     "RSSI", "SNR", "SupplyV", "RegV", "Temperature", "TxPower", "AnalogIn"}) {}

// Only the day and the hour can become NULL. A measurement that was not taken is stored as the
// number kNoValue, -127.
void CRSPerfStats::Add(const PerfSample& s) {
  Append({s.ipAddress, LocalDateTimeText(s.collectionTime), s.recType, Optional(s.dayOfWeek),
          Optional(s.hour), std::int32_t{s.interval}, static_cast<double>(s.rssi),
          static_cast<double>(s.snr), static_cast<double>(s.supplyV), static_cast<double>(s.regV),
          static_cast<double>(s.temperature), static_cast<double>(s.txPower),
          static_cast<double>(s.analogIn)});
}

}  // namespace cvd::radio
