// A network's diagnostic table as PerfStats samples and unit entries. Rows are taken from the
// last to the first: a row's stamp is the collection time less (M - record) x delay, M being
// the highest record number of that row and the rows after it, and each unit's entry comes
// from its newest record. NULL cells read as -1; RSSI above 127 becomes RSSI - 255, supply and
// regulated voltages above 0 are millivolts, an analog input above 0 counts 1/51 of a unit.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "radio/common/message_logger.h"
#include "radio/database/db_brivolt_pdc.h"
#include "radio/database/radio_records.h"
#include "snmp/snmp_table.h"

namespace cvd::radio {

struct DiagnosticRecords {
  std::vector<PerfSample> samples;  // in the order they are stored: last row first
  std::vector<UnitEntry> units;     // in the order units were met, last row first
};

// Cells that are neither INTEGER nor NULL throw the SNMP library's wrong-syntax code; a
// missing cell throws the table's integer code.
DiagnosticRecords ReadDiagnosticTable(const snmp::SnmpTable& table, const std::string& gateway,
                                      int network, int delaySeconds, std::time_t now,
                                      MessageLogger& log);

}  // namespace cvd::radio
