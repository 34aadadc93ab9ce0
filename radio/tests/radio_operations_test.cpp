// Family probes, firmware objects and the SETs that start file transfers, against snmpd as
// the radio: on loopback, and on a veth network where the radio sees the station's address.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "radio/api/radio_objects.h"
#include "radio/api/zarn_server_api.h"
#include "radio/tests/radio_agent.h"
#include "testsupport/temp_dir.h"
#include "testsupport/veth_network.h"

namespace {

using namespace cvd::radio::testing;
using cvd::testing::VethHost;
using cvd::testing::VethNetwork;

// A std::string rather than a character pointer, so that Ent + ".5.2.9.0" joins into a full object
// name.
const std::string Ent = kEnterprise;

// A radio of family 7: it answers the objects of the third probe only, and the firmware and
// transfer objects of families 2 and 7.
std::string Family7Radio() {
  std::string text = Ent + ".5.2.9.0 string R7\n" + Ent + ".5.2.1.0 string serial-9\n" + Ent +
                     ".5.2.2.0 integer 3\n" + Ent + ".5.2.4.0 ipaddress 10.1.2.3\n" + Ent +
                     ".7.2.2.1.0 integer 44\n" + Ent + ".5.4.1.11.0 string 2.1.0\n" + Ent +
                     ".5.4.1.9.0 string 2.0.9\n" + Ent + ".5.4.1.10.0 integer 1\n" + Ent +
                     ".5.4.1.8.0 integer 1\n" + Ent + ".5.3.2.0 ipaddress 0.0.0.0\n" + Ent +
                     ".5.3.3.0 string none\n" + Ent + ".5.3.5.0 integer 0\n" + Ent +
                     ".7.2.2.3.1.1.3.17 string unit\n" + Ent + ".7.2.2.3.1.2.3.17 integer 5\n" +
                     Ent + ".7.2.2.3.1.6.3.17 string up\n";
  // Transfer objects are indexed by station address and file name; snmpd wants them present.
  for (const char* base : {".5.4.1.1.1.3", ".5.4.2.2.1.3"})
    for (const char* station : {".127.0.0.1", ".192.0.2.1"}) {
      text += Ent + base + station + ".2.97.98 integer 0\n";
      text += Ent + base + station + ".3.102.200.122 integer 0\n";
    }
  // Object n holds the value n, so a value read back shows which object filled a slot.
  for (int n = 1; n <= 12; ++n)
    text += Ent + ".1.1.1.1.1.1." + std::to_string(n) + ".0 integer " + std::to_string(n) + "\n";
  return text;
}

class RadioOperations : public ::testing::Test {
 protected:
  // The namespace has to be entered before the agent starts, since snmpd binds port 161 in the
  // namespace it is started from. A skip returns here and leaves agent_ null; the test body is
  // then not run.
  void SetUp() override {
    if (std::string why = EnterTestNetwork(); !why.empty()) GTEST_SKIP() << why;
    agent_ = std::make_unique<RadioAgent>(Family7Radio());
  }
  std::unique_ptr<RadioAgent> agent_;
  char address_[16] = "127.0.0.1";
  char community_[8] = "private";
};

TEST_F(RadioOperations, TheFirstProbeAnsweredNamesTheFamily) {
  char values[7][256] = {};
  int family = 0;
  ASSERT_EQ(getRadioConfig(address_, &family, values, community_), 1);
  EXPECT_EQ(family, 7);
  EXPECT_STREQ(values[0], "R7");
  EXPECT_STREQ(values[3], "10.1.2.3");
  EXPECT_STREQ(values[4], "44");
  EXPECT_STREQ(values[5], "");

  // The suffix 3:17 selects the objects with index .3.17, and the same agent is now reported as
  // family 5 instead of 7.
  char relayed[] = "127.0.0.1:3:17";
  ASSERT_EQ(getRadioConfig(relayed, &family, values, community_), 1);
  EXPECT_EQ(family, 5);
  EXPECT_STREQ(values[0], "unit");
  EXPECT_STREQ(values[2], "up");

  // No object has the index .3.18, so nothing answers: the result is -8 and family is overwritten
  // with -1.
  char unknownUnit[] = "127.0.0.1:3:18";
  EXPECT_EQ(getRadioConfig(unknownUnit, &family, values, community_), -8);
  EXPECT_EQ(family, -1);
  // Reset so that the next check can show that a null value array is refused with family left as
  // it was.
  family = 0;
  EXPECT_EQ(getRadioConfig(address_, &family, nullptr, community_), -3);
  EXPECT_EQ(family, 0);
}

TEST_F(RadioOperations, FirmwareParametersAndImage) {
  char values[11][256] = {};
  EXPECT_EQ(getFWParams(address_, 10, values, community_), -4);
  EXPECT_EQ(getFWParams(address_, 7, nullptr, community_), -3);
  // Slots do not follow object numbers: values[0] comes from .5.4.1.11.0 and values[1] from
  // .5.4.1.9.0.
  ASSERT_EQ(getFWParams(address_, 7, values, community_), 1);
  EXPECT_STREQ(values[0], "2.1.0");
  EXPECT_STREQ(values[1], "2.0.9");
  EXPECT_STREQ(values[2], "1");
  // The caller names the family and it is not probed, so the same agent serves family 1 too.
  // Object 12 comes first, then slot n holds object n + 1, as the 2 in slot 1 and the 11 in slot
  // 10 show.
  ASSERT_EQ(getFWParams(address_, 1, values, community_), 1);
  EXPECT_STREQ(values[0], "12");
  EXPECT_STREQ(values[1], "2");
  EXPECT_STREQ(values[10], "11");

  // Family 5 must be turned away without a SET: the log compared below holds just the one line of
  // the family 7 call.
  EXPECT_EQ(activateFWImage(address_, 5, 2, community_), -4);
  EXPECT_EQ(activateFWImage(address_, 7, 2, community_), 1);
  EXPECT_EQ(agent_->SetLog(), std::vector<std::string>{Ent + ".5.4.1.8.0 integer 2"});
}

TEST_F(RadioOperations, TransfersWriteTheirObjectsAtTheStationAddress) {
  // The hex escape ends before z, which is no hex digit, so high has the three bytes 102, 200 and
  // 122.
  char ab[] = "ab", high[] = "f\xC8z";
  struct Case {
    const char* name;
    int result;
    std::vector<std::string> log;
  };
  // The transfers run while this list is built, in the order written, so the agent's log has to
  // match the cases' logs joined in that order.
  std::vector<Case> cases = {
      {"download image",
       downloadFile(0, address_, 2, ab, 0, community_),
       {Ent + ".5.4.1.1.1.3.127.0.0.1.2.97.98 integer 1"}},
      {"download file",
       downloadFile(1, address_, 7, high, 4, community_),
       {Ent + ".5.4.2.2.1.3.127.0.0.1.3.102.200.122 integer 1"}},
      {"upload file",
       uploadFile(1, address_, 2, ab, community_),
       {Ent + ".5.4.2.2.1.3.127.0.0.1.2.97.98 integer 2"}},
      {"upload configuration",
       uploadFile(2, address_, 7, ab, community_),
       {Ent + ".5.3.2.0 ipaddress 127.0.0.1", Ent + ".5.3.3.0 string \"ab\"",
        Ent + ".5.3.5.0 integer 1"}},
      {"unknown family", downloadFile(0, address_, 10, ab, 0, community_), {}},
      {"unknown kind", uploadFile(0, address_, 2, ab, community_), {}},
  };
  std::vector<std::string> all;
  for (const Case& c : cases) {
    all.insert(all.end(), c.log.begin(), c.log.end());
    // A case that expects no SET is one the call refuses, hence -4 for an empty log and 1
    // otherwise.
    EXPECT_EQ(c.result, c.log.empty() ? -4 : 1) << c.name;
  }
  // Comparing the whole log also catches a SET sent by one of the refused calls.
  EXPECT_EQ(agent_->SetLog(), all);
}

TEST_F(RadioOperations, AFailedFirstSetStopsTheUpload) {
  // .5.3.2.0 is the first of the three objects a configuration upload sets, and .5.3.5.0 the last,
  // which starts the transfer.
  agent_->SetObjects(Family7Radio() + Ent + ".5.3.2.0 refuse\n");
  char ab[] = "ab";
  EXPECT_EQ(uploadFile(2, address_, 2, ab, community_), -8);
  for (const std::string& line : agent_->SetLog())
    EXPECT_EQ(line.find(".5.3.5.0"), std::string::npos) << "the transfer was started anyway";
}

TEST_F(RadioOperations, ARadioThatDoesNotAnswerPingGetsNoSet) {
  // The setting belongs to the network namespace, so only ping goes silent, while snmpd can still
  // answer on UDP. The temporary stream closes at the end of the statement, so the value is
  // written before the download begins.
  std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
  cvd::testing::ScopedEnv shortAttempts(cvd::radio::kRadioTimeoutVariable, "100");
  char ab[] = "ab";
  EXPECT_EQ(downloadFile(0, address_, 2, ab, 0, community_), -6);
  EXPECT_TRUE(agent_->SetLog().empty());
}

// The test radio's script in a checkout whose path holds spaces, as a clone's may.
TEST(RadioAgentScript, AScriptWhosePathHoldsSpacesAnswers) {
  if (std::string why = EnterTestNetwork(); !why.empty()) GTEST_SKIP() << why;
  cvd::testing::TempDir checkout;
  std::filesystem::create_directories(checkout / "a clone" / "radio tests");
  const std::filesystem::path script = checkout / "a clone" / "radio tests" / "radio_agent.py";
  std::filesystem::copy_file(RADIO_AGENT_SCRIPT, script);
  // The constructor throws when the objects do not answer, so a script that snmpd cannot start
  // fails the test here.
  RadioAgent radio(Family7Radio(), "127.0.0.1", "127.0.0.1", script);
  char address[] = "127.0.0.1", community[] = "private";
  char values[7][256] = {};
  int family = 0;
  ASSERT_EQ(getRadioConfig(address, &family, values, community), 1);
  EXPECT_EQ(family, 7);
  EXPECT_STREQ(values[0], "R7");
}

TEST(RadioOnNetwork, DownloadTellsTheRadioTheAddressItReachedTheStationAt) {
  if (std::string why = VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  VethNetwork network({{{"192.0.2.10"}, true}});
  std::unique_ptr<RadioAgent> radio;
  // The agent is started inside the host's namespace so that it binds there. Its client range
  // covers the whole subnet because both the constructor's own wait, from the host, and the
  // station's request must be let in.
  VethNetwork::RunIn(network.host(0), [&] {
    radio = std::make_unique<RadioAgent>(Family7Radio(), "192.0.2.10", "192.0.2.0/24");
  });
  int result = 0;
  VethNetwork::RunIn(network.station(), [&] {
    char address[] = "192.0.2.10", name[] = "ab", community[] = "private";
    result = downloadFile(0, address, 2, name, 0, community);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(radio->SetLog(),
            std::vector<std::string>{Ent + ".5.4.1.1.1.3.192.0.2.1.2.97.98 integer 1"});
}

}  // namespace
