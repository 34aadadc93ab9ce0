// Collector tests against a gateway: a radio database of the test's own (every engine), a
// private network namespace in which the gateway is an snmpd on 127.0.0.1:161 whose objects
// radio_agent.py answers (a SET of a network's clear object really empties that network's
// diagnostic table), and the builders of the gateway's objects.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "radio/tests/radio_agent.h"
#include "radio/tests/radio_network_db_test.h"
#include "testsupport/temp_dir.h"

namespace cvd::radio::testing {

inline const std::string kGateway = "127.0.0.1";

// One row of zarnBrivoltConfig (row index = network number).
inline std::string ConfigRow(int network, int delay, int status) {
  std::string text;
  for (int column = 1; column <= 12; ++column) {
    int value = column == 1 ? network : column == 7 ? delay : column == 12 ? status : 0;
    text += std::string(kEnterprise) + ".7.2.2.2.1." + std::to_string(column) + "." +
            std::to_string(network) + " integer " + std::to_string(value) + "\n";
  }
  return text;
}

// Columns 2 to 9 of a diagnostic record; nullopt leaves the cell out (a NULL cell).
struct DiagValues {
  std::optional<int> alarm = 0, rssi = 0, snr = 0, supplyV = 0, regV = 0, temperature = 0,
                     txPower = 0, analogIn = 0;
};

// One record of network N's diagnostic table, index unit.record.
inline std::string DiagRecord(int network, int unit, int record, const DiagValues& v = {}) {
  const std::string prefix = std::string(kEnterprise) + ".7.2.3." + std::to_string(network) + ".1.";
  const std::string index = "." + std::to_string(unit) + "." + std::to_string(record);
  std::string text = prefix + "1" + index + " integer " + std::to_string(record) + "\n";
  const std::optional<int> cells[] = {v.alarm, v.rssi,        v.snr,     v.supplyV,
                                      v.regV,  v.temperature, v.txPower, v.analogIn};
  for (int column = 2; column <= 9; ++column)
    if (cells[column - 2])
      text += prefix + std::to_string(column) + index + " integer " +
              std::to_string(*cells[column - 2]) + "\n";
  return text;
}

// A SET of network N's clear object empties its diagnostic table.
// (snmpd takes a SET only of an object that is there.)
inline std::string ClearsTable(int network) {
  const std::string clear = std::string(kEnterprise) + ".7.2.5." + std::to_string(network) + ".0";
  return clear + " integer 0\n" + clear + " clears " + kEnterprise + ".7.2.3." +
         std::to_string(network) + "\n";
}

// Whether the gateway still holds any record of network N.
inline bool HoldsRecordsOf(const RadioAgent& gateway, int network) {
  return gateway.Objects().find(std::string(kEnterprise) + ".7.2.3." + std::to_string(network) +
                                ".1.1.") != std::string::npos;
}

class GatewayTest : public RadioNetworkDatabaseTest {
 protected:
  void TearDown() override {
    gateway_.reset();
    RadioNetworkDatabaseTest::TearDown();
  }

  RadioAgent& StartGateway(const std::string& objects) {
    gateway_ = std::make_unique<RadioAgent>(objects, kGateway, "127.0.0.0/8");
    return *gateway_;
  }

  // Short SNMP waits, one attempt: a gateway that does not answer costs a second. An answering
  // one must answer within it, which a loaded machine did not always manage in 300 ms.
  static constexpr int kTimeoutMs = 1000;
  static constexpr int kAttempts = 1;
  // 2024-07-06 23:59:59 UTC.
  static constexpr std::time_t kNow = 1720310399;

  cvd::testing::ScopedEnv tz_{"TZ", "UTC"};
  std::unique_ptr<RadioAgent> gateway_;
};

}  // namespace cvd::radio::testing
