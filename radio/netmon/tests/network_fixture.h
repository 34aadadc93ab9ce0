// Monitor tests against radios: a radio database of the test's own (every engine), a private
// network namespace in which each radio is an snmpd on its own loopback address, port 161,
// and the test clock in UTC.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "radio/netmon/tests/test_clock.h"
#include "radio/tests/radio_agent.h"
#include "radio/tests/radio_network_db_test.h"
#include "testsupport/temp_dir.h"

namespace cvd::radio::testing {

inline const std::string E = kEnterprise;

class RadioNetworkTest : public RadioNetworkDatabaseTest {
 protected:
  void TearDown() override {
    radios_.clear();
    RadioNetworkDatabaseTest::TearDown();
  }

  // A radio answering `objects` ("OID TYPE VALUE" lines) at `address`.
  void AddRadio(const std::string& address, const std::string& objects) {
    radios_.push_back(std::make_unique<RadioAgent>(objects, address, "127.0.0.0/8"));
  }

  // Short SNMP waits: a radio that does not answer costs 300 ms.
  static constexpr int kTimeoutMs = 300;
  static constexpr int kAttempts = 1;

  cvd::testing::ScopedEnv tz_{"TZ", "UTC"};
  TestClock clock_{kSaturdayNight};

 private:
  std::vector<std::unique_ptr<RadioAgent>> radios_;
};

// An access point's remote count and remote table ("address state" pairs).
inline std::string AccessPointObjects(const std::string& count,
                                      const std::vector<std::pair<std::string, int>>& remotes) {
  std::string text = E + ".2.1.1.4.2.1.1.0 " + count + "\n";
  for (std::size_t i = 0; i < remotes.size(); ++i) {
    const std::string index = std::to_string(i + 1);
    text += E + ".2.1.1.4.2.1.3.1.3." + index + " string " + remotes[i].first + "\n";
    text +=
        E + ".2.1.1.4.2.1.3.1.4." + index + " integer " + std::to_string(remotes[i].second) + "\n";
  }
  return text;
}

}  // namespace cvd::radio::testing
