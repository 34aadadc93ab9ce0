// The agent ping inside a network of the test's own (192.0.2.0/24 in network namespaces): an
// agent that answers, one whose computer ignores echo requests until the test lets it answer,
// this computer and an agent without address, each with the event-log entries it causes.
#include <gmock/gmock.h>

#include <future>

#include "platform/eventlog/event_log.h"
#include "receiver/maintenance/agent_ping.h"
#include "testsupport/temp_dir.h"
#include "testsupport/veth_network.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class AgentPingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = cvd::testing::VethNetwork::Unavailable(); !why.empty())
      GTEST_SKIP() << why;
    network_ = std::make_unique<cvd::testing::VethNetwork>(
        std::vector<cvd::testing::VethHost>{{{"192.0.2.10"}, true}, {{"192.0.2.11"}, false}});
    ResetConfig(config_);
    CopyField(config_.hostName, "RECEIVER");
    log_.setFile(dir_ / "trapsinklog.txt");
    agents_ = {{"LIVE", "192.0.2.10", true},
               {"SILENT", "192.0.2.11", true},
               {"receiver", "192.0.2.12", true},  // this computer: never pinged
               {"UNPLACED", "", true}};
  }

  // Two tries a pass, as the receiver makes them, each waiting a quarter of the receiver's
  // second for its reply: an echo inside the test's own network answers within microseconds.
  void PingPass() {
    cvd::testing::VethNetwork::RunIn(network_->station(), [this] {
      const AgentPingOptions options{.tries = 2, .wait = std::chrono::milliseconds(250)};
      EXPECT_EQ(PingAgents(config_, log_, agents_, options), kStatusSuccess);
    });
  }
  // (event id, agent) of every entry written so far.
  std::vector<std::pair<std::uint32_t, std::string>> Entries() {
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    for (const auto& entry : eventlog::ReadEventLog(eventlog::EventLogFile(dir_ / "root"))) {
      EXPECT_EQ(entry.source, "Marlowen");
      EXPECT_EQ(entry.category, 3);
      EXPECT_EQ(entry.type,
                entry.eventId == kEventAgentSilent ? eventlog::kError : eventlog::kInformation);
      entries.emplace_back(entry.eventId, entry.strings.empty() ? "" : entry.strings[0]);
    }
    return entries;
  }
  std::vector<bool> States() {
    std::vector<bool> states;
    for (const AgentEntry& agent : agents_) states.push_back(agent.answering);
    return states;
  }

  cvd::testing::TempDir dir_;
  cvd::testing::ScopedEnv root_{"CVD_ROOT", (dir_ / "root").string()};
  std::unique_ptr<cvd::testing::VethNetwork> network_;
  QwrxConfig config_;
  ReceiverLog log_;
  AgentList agents_;
};

TEST_F(AgentPingTest, SilenceAndReturnAreLoggedOnce) {
  PingPass();
  EXPECT_THAT(Entries(), ElementsAre(Pair(kEventAgentSilent, "SILENT")));
  EXPECT_EQ(States(), (std::vector<bool>{true, false, true, true}));

  PingPass();  // still silent: no second entry
  EXPECT_EQ(Entries().size(), 1u);

  cvd::testing::VethNetwork::SetSysctl(network_->host(1), "ipv4/icmp_echo_ignore_all", "0");
  PingPass();
  EXPECT_THAT(Entries(),
              ElementsAre(Pair(kEventAgentSilent, "SILENT"), Pair(kEventAgentAnswers, "SILENT")));
  EXPECT_EQ(States(), (std::vector<bool>{true, true, true, true}));
}

// Echo replies to another program's ping reach our socket too; they answer nothing of ours.
TEST_F(AgentPingTest, RepliesToOtherPingsDoNotCount) {
  PingPass();
  ASSERT_EQ(Entries().size(), 1u);
  auto other = std::async(std::launch::async, [this] {
    return network_->runInStation("ping", {"-n", "-c", "15", "-i", "0.2", "192.0.2.10"});
  });
  for (int pass = 0; pass < 2; ++pass) PingPass();
  cvd::testing::ProgramResult ping = other.get();
  EXPECT_EQ(ping.exitCode, 0) << ping.out << ping.err;
  EXPECT_THAT(ping.out, ::testing::HasSubstr("15 received"));
  EXPECT_EQ(States(), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(Entries().size(), 1u);
}

}  // namespace
}  // namespace cvd::receiver::testing
