/*
 * Converts a walked diagnostic table into samples and one entry per unit in a single pass from the
 * bottom row up. The unit and record numbers come from the OID of a row's first cell, the readings
 * from its other columns. Going upwards lets the pass work out time stamps and pick each unit's
 * entry without sorting first.
 */
#include "radio/gateway/diagnostic_records.h"

#include <algorithm>

#include "radio/common/c_numbers.h"
#include "snmp/snmp_exceptions.h"
#include "snmp/snmp_varbind.h"

namespace cvd::radio {

namespace {

// Stands for a NULL cell in every reading. The conversions below act only on positive values, so
// the marker reaches the sample as -1.
constexpr int kNullCell = -1;

int CellValue(const snmp::SnmpTable& table, int row, int column) {
  const snmp::SnmpVarbind& cell = table.Cell(row, column);
  if (cell.syntax() == snmp::kSyntaxNull) return kNullCell;
  return cell.GetInteger();
}

// The last two arcs of a diagnostic row's instance: unit number, then record number.
void UnitAndRecord(const snmp::SnmpVarbind& firstCell, int& unit, int& record) {
  // An OID ending in .2.14 gives unit 2 and record 14. An OID without a dot throws kMalformed.
  const std::string_view oid = firstCell.oid();
  const std::size_t last = oid.rfind('.');
  const std::size_t beforeLast = last == std::string_view::npos ? last : oid.rfind('.', last - 1);
  if (beforeLast == std::string_view::npos) throw snmp::SnmpExceptions::kMalformed;
  unit = AtoiText(oid.substr(beforeLast + 1, last - beforeLast - 1));
  record = AtoiText(oid.substr(last + 1));
}

// A reading of 12500 with factor 0.001 becomes 12.5, while 0 and the -1 of a NULL cell stay as
// they are.
float Scaled(int value, float factor) { return value > 0 ? value * factor : value; }

}  // namespace

DiagnosticRecords ReadDiagnosticTable(const snmp::SnmpTable& table, const std::string& gateway,
                                      int network, int delaySeconds, std::time_t now,
                                      MessageLogger& log) {
  DiagnosticRecords out;
  int highestRecord = 0;
  for (int row = table.rows - 1; row >= 0; --row) {
    int unit = 0, record = 0;
    UnitAndRecord(table.Cell(row, 0), unit, record);
    if (record > highestRecord) {
      highestRecord = record;
      log.Log(kLogDetail, "Max record count for NetID %d is %d", network, record);
    }
    PerfSample sample;
    sample.ipAddress = gateway + ":" + std::to_string(network) + ":" + std::to_string(unit);
    // With a delay of 60, records 14, 13 and 12 met in that order are stamped now, now - 60 and
    // now - 120. highestRecord must be updated before this line, or the difference could turn
    // negative and put the stamp in the future.
    sample.collectionTime = now - static_cast<std::time_t>(highestRecord - record) * delaySeconds;
    sample.recType = "N";
    sample.interval = static_cast<std::int16_t>(delaySeconds);
    const int rssi = CellValue(table, row, 2);
    // A raw 200 becomes -55, and 100 stays 100.
    sample.rssi = static_cast<float>(rssi > 127 ? rssi - 255 : rssi);
    sample.snr = static_cast<float>(CellValue(table, row, 3));
    sample.supplyV = Scaled(CellValue(table, row, 4), 0.001f);
    sample.regV = Scaled(CellValue(table, row, 5), 0.001f);
    sample.temperature = static_cast<float>(CellValue(table, row, 6));
    sample.txPower = static_cast<float>(CellValue(table, row, 7));
    const int analogIn = CellValue(table, row, 8);
    // A raw 102 becomes 2.0.
    sample.analogIn = analogIn > 0 ? analogIn / 51.0f : static_cast<float>(analogIn);

    const bool known = std::any_of(out.units.begin(), out.units.end(), [&](const UnitEntry& u) {
      return u.address == sample.ipAddress;
    });
    // The first row met for an address wins, and later rows of that unit add samples only. This
    // must come before the move below, which gives away the address string.
    if (!known) out.units.push_back({sample.ipAddress, CellValue(table, row, 1), sample.rssi});
    out.samples.push_back(std::move(sample));
  }
  return out;
}

}  // namespace cvd::radio
