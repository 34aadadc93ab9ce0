// One collection from a Brivolt gateway: the networks whose polling is enabled in the
// gateway's configuration table are walked one after another; each network's records are
// stored in PerfStats (and each unit's newest alarm state and RSSI in Equipment) before the
// network's table is cleared on the gateway, so records that could not be stored stay on
// the gateway for the next collection. The run reports the first failure of any network.
//
//   GatewayCollector collector(database, log);
//   int code = collector.CollectGateway("10.1.1.20", 3000, 3);
//   if (code == 0) collector.sendPollCompleteTrap("10.1.1.20");
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "radio/common/message_logger.h"
#include "radio/database/db_brivolt_pdc.h"
#include "snmp/snmp_table.h"

namespace cvd::radio {

// Result codes of the collector besides the radio database's (radio_database.h).
inline constexpr int kPdcSuccess = 0;
inline constexpr int kPdcFailed = 3;  // start failure, exception, failed walk
inline constexpr int kPdcAnotherInstance = 8;
inline constexpr int kPdcNoGateway = 10;  // also: a network number outside 1 to 5
inline constexpr int kPdcClearFailed = 14;
inline constexpr int kPdcBadAddress = 15;

// The local UDP port of the collector's table walks (the radio API's table port).
inline constexpr std::uint16_t kGatewayWalkPort = 12002;

class GatewayCollector {
 public:
  using Clock = std::function<std::time_t()>;

  // `clock` gives the collection time of the stored records.
  GatewayCollector(CDbBrivoltPDC& database, MessageLogger& log, Clock clock = {});

  // 0, or the code of the configuration walk, or the first failed walk or store of a network.
  int CollectGateway(const std::string& gateway, int timeoutMs, int attempts);

  // SNMPv2c walk of the columns at gateway:161 from local port 12002: 0, 3 after a failed
  // walk, 15 for an address that is not dotted IPv4 text.
  int getMibTableObj(snmp::SnmpTable& table, const std::vector<std::string>& columns,
                     const std::string& gateway, const std::string& community, int timeoutMs,
                     int attempts);
  // Sets the network's clear object to 1: 0, 10 for a network outside 1 to 5, 14 when the
  // gateway did not take the SET.
  int clearPerfDataTable(const std::string& gateway, int network, const std::string& writeCommunity,
                         int timeoutMs, int attempts);
  // Stores a network's diagnostic table (diagnostic_records.h) and updates its units: 0, 3
  // after an ODBC error (rows stored before it stay, units are not updated), 11 when
  // PerfStats cannot take rows, or the reconnect code.
  int StorePerfData(const snmp::SnmpTable& table, const std::string& gateway, int network,
                    int delaySeconds, std::string& error);
  // The poll-complete trap to UDP port 162 of this station: 0, or 3 when it could not be sent.
  int sendPollCompleteTrap(const std::string& gateway);

 private:
  CDbBrivoltPDC& database_;
  MessageLogger& log_;
  Clock clock_;
};

}  // namespace cvd::radio
