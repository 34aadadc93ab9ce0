// The Brivolt gateway's objects that the collector reads and sets: the configuration table
// (one row per radio network), each network's diagnostic table of timed unit records, and
// the object that empties a network's diagnostic table.
#pragma once

#include <string>
#include <vector>

#include "radio/api/radio_objects.h"

namespace cvd::radio {

// A gateway serves networks 1 to 5.
inline constexpr int kFirstGatewayNetwork = 1;
inline constexpr int kLastGatewayNetwork = 5;

// Columns of zarnBrivoltConfig used here (0-based positions in ConfigColumns()).
inline constexpr int kConfigNetworkColumn = 0;  // network number
inline constexpr int kConfigDelayColumn = 6;    // polling delay in seconds
inline constexpr int kConfigStatusColumn = 11;  // polling status, 1 = enabled
inline constexpr int kPollingEnabled = 1;

// zarnBrivoltConfig, columns 1 to 12.
inline std::vector<std::string> ConfigColumns() {
  std::vector<std::string> columns;
  for (int column = 1; column <= 12; ++column)
    columns.push_back(E(".7.2.2.2.1." + std::to_string(column)));
  return columns;
}

// zarnBrivoltNet<N>DiagTable, columns 1 to 9: 2 alarm state, 3 RSSI, 4 SNR, 5 supply
// voltage, 6 regulated voltage, 7 temperature, 8 transmit power, 9 analog input.
inline std::vector<std::string> DiagnosticColumns(int network) {
  std::vector<std::string> columns;
  for (int column = 1; column <= 9; ++column)
    columns.push_back(E(".7.2.3." + std::to_string(network) + ".1." + std::to_string(column)));
  return columns;
}

// INTEGER 1 set here empties network N's diagnostic table on the gateway.
inline std::string ClearObject(int network) {
  return E(".7.2.5." + std::to_string(network) + ".0");
}

}  // namespace cvd::radio
