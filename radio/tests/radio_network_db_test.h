// A radio database test whose radios are snmpd processes in a private network namespace of
// its own; the local time zone is read anew, since rows carry local time.
#pragma once

#include <ctime>
#include <string>

#include "radio/database/testing/radio_db_test.h"
#include "radio/tests/radio_agent.h"

namespace cvd::radio::testing {

class RadioNetworkDatabaseTest : public RadioDatabaseTest {
 protected:
  void SetUp() override {
    RadioDatabaseTest::SetUp();
    if (IsSkipped()) return;
    if (std::string why = EnterTestNetwork(); !why.empty()) GTEST_SKIP() << why;
    tzset();
  }
};

}  // namespace cvd::radio::testing
