/*
 * Drives a collection in two stages: the configuration table decides which networks are polled,
 * then each enabled network goes through walk, store and clear. A failed configuration walk ends
 * the collection at once, whereas a failed network is only noted and the next one still gets its
 * turn. StorePerfData has the table converted by ReadDiagnosticTable, appends the samples, and
 * then updates the units.
 */
#include "radio/gateway/gateway_collector.h"

#include <algorithm>
#include <array>

#include "radio/gateway/diagnostic_records.h"
#include "radio/gateway/gateway_objects.h"

namespace cvd::radio {

namespace {

// The zero status differs from kPollingEnabled, so a network that has no row in the configuration
// table is skipped.
struct NetworkSettings {
  int status = 0;
  int delay = 0;
};

}  // namespace

// An empty clock falls back to the system time; a caller can pass its own to control the stamps.
GatewayCollector::GatewayCollector(CDbBrivoltPDC& database, MessageLogger& log, Clock clock)
    : database_(database),
      log_(log),
      clock_(clock ? std::move(clock) : Clock([] { return std::time(nullptr); })) {}

int GatewayCollector::CollectGateway(const std::string& gateway, int timeoutMs, int attempts) {
  log_.Log(kLogDetail, "Getting community strings...");
  std::string error, readCommunity, writeCommunity;
  database_.getCommunityStrings(gateway, error, readCommunity, writeCommunity);

  log_.Log(kLogDetail, "Getting network polling delays and status ...");
  // One slot more than there are networks, so the network number itself is the index and slot 0
  // stays unused.
  std::array<NetworkSettings, kLastGatewayNetwork + 1> networks{};
  snmp::SnmpTable config;
  if (int code =
          getMibTableObj(config, ConfigColumns(), gateway, readCommunity, timeoutMs, attempts);
      code != kPdcSuccess)
    return code;
  for (int row = 0; row < std::min(config.rows, kLastGatewayNetwork); ++row) {
    const int network = config.Cell(row, kConfigNetworkColumn).GetInteger();
    const int delay = config.Cell(row, kConfigDelayColumn).GetInteger();
    const int status = config.Cell(row, kConfigStatusColumn).GetInteger();
    log_.Log(kLogDetail, "Network Id = %d, Polling Delay = %d, Polling Status=%d", network, delay,
             status);
    // The number comes from the gateway and is used as an array index, so it must be checked
    // first. If two rows name the same network, the later one wins.
    if (network >= kFirstGatewayNetwork && network <= kLastGatewayNetwork)
      networks[network] = {status, delay};
  }

  // Keeps the first failure only: if network 2 ends with 3 and network 4 with 11, the result is 3.
  // A failed clear is not counted.
  int result = kPdcSuccess;
  for (int network = kFirstGatewayNetwork; network <= kLastGatewayNetwork; ++network) {
    if (networks[network].status != kPollingEnabled) continue;
    log_.Log(kLogDetail, "Getting performance data for network %d", network);
    snmp::SnmpTable diagnostics;
    int code = getMibTableObj(diagnostics, DiagnosticColumns(network), gateway, readCommunity,
                              timeoutMs, attempts);
    if (code == kPdcSuccess) {
      log_.Log(kLogDetail, "Storing performance data for network %d", network);
      code = StorePerfData(diagnostics, gateway, network, networks[network].delay, error);
    }
    // Only records that are safely stored are cleared on the gateway; a failed clear leaves
    // them there, to be collected again.
    if (code == kPdcSuccess)
      clearPerfDataTable(gateway, network, writeCommunity, timeoutMs, attempts);
    else if (result == kPdcSuccess)
      result = code;
  }
  return result;
}

int GatewayCollector::StorePerfData(const snmp::SnmpTable& table, const std::string& gateway,
                                    int network, int delaySeconds, std::string& error) {
  // Read before any database work, so time spent reconnecting does not shift the stamps.
  const std::time_t now = clock_();
  if (int code = database_.EnsureConnected(error); code != kDbSuccess) return code;
  CRSPerfStats& perfStats = database_.perfStatsSet();
  if (int code = database_.OpenForAppend(perfStats, "StorePerfData", error); code != kDbSuccess)
    return code;
  log_.Log(kLogDetail, "NetID=%d, Total Records=%d", network, table.rows);
  // The whole table is converted before the first row is added, so a cell that makes the
  // conversion throw leaves none of this table's rows in PerfStats.
  const DiagnosticRecords records =
      ReadDiagnosticTable(table, gateway, network, delaySeconds, now, log_);
  try {
    for (const PerfSample& sample : records.samples) perfStats.Add(sample);
  } catch (const db::DbError& failure) {
    return database_.ReportError("StorePerfData", failure, error);
  }
  // Reached only when every sample was added. Its outcome does not affect the returned code, so
  // the caller goes on to clear the network's table.
  database_.updateAlarmAndRSSI(records.units, error);
  return kDbSuccess;
}

}  // namespace cvd::radio
