/*
 * Reads a gateway's community strings from Equipment and writes alarm states and RSSI back to it.
 * Both methods go through the base class, which connects when needed and drops the connection
 * after an ODBC error. A failed look-up is returned to the caller, whereas failed updates are only
 * logged.
 */
#include "radio/database/db_brivolt_pdc.h"

namespace cvd::radio {

CDbBrivoltPDC::CDbBrivoltPDC(MessageLogger& log)
    : RadioDatabase(log, Flavour{"CDbBrivoltPDC", kLogDetail, true}) {}

int CDbBrivoltPDC::getCommunityStrings(const std::string& gateway, std::string& error,
                                       std::string& readCommunity, std::string& writeCommunity) {
  // Set before the look-up, so the caller has the defaults even when it fails or finds no row.
  readCommunity = "public";
  writeCommunity = "private";
  CRSEquipment* records = nullptr;
  const int code = getEquipmentRecords(records, error, "IPAddress = ?", {gateway});
  if (code != kDbSuccess) return code;
  if (!records->record().readCommunity.empty()) readCommunity = records->record().readCommunity;
  if (!records->record().writeCommunity.empty()) writeCommunity = records->record().writeCommunity;
  return code;
}

int CDbBrivoltPDC::updateAlarmAndRSSI(const std::vector<UnitEntry>& units, std::string& error) {
  for (const UnitEntry& unit : units) {
    const int code =
        ExecSQL("UPDATE Equipment SET AlarmState = ?, RSSI = ? WHERE IPAddress = ?",
                {unit.alarmState, static_cast<double>(unit.rssi), unit.address}, error);
    // After an ODBC error the next unit's ExecSQL connects afresh. The error argument keeps the
    // text of the last failure.
    if (code != kDbSuccess)
      log_.Log(kLogError, "Could not update AlarmState and RSSI for %s", unit.address.c_str());
  }
  return kDbSuccess;
}

}  // namespace cvd::radio
