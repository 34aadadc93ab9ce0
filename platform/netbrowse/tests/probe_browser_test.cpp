#include <gtest/gtest.h>

#include <sstream>

#include "platform/netbrowse/names.h"
#include "platform/netbrowse/network_browser.h"
#include "testsupport/veth_network.h"

namespace cvd::netbrowse {
namespace {

using cvd::testing::VethHost;
using cvd::testing::VethNetwork;

// The station resolves names from its own hosts file only, so no look-up leaves the machine.
constexpr const char* kStationHosts =
    "127.0.0.1 localhost\n"
    "192.0.2.10 alpha.test alpha\n"
    "192.0.2.20 beta\n"
    "192.0.2.30 gamma\n";

TEST(LiveProbe, ComputersAreTheAddressesThatAnswerEcho) {
  if (std::string why = VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  VethNetwork network({{{"192.0.2.10"}, true}, {{"192.0.2.20"}, false}});
  network.setStationFile("hosts", kStationHosts);
  network.setStationFile("nsswitch.conf", "hosts: files\n");
  network.setStationFile("resolv.conf", "nameserver 127.0.0.1\n");

  struct Case {
    const char* asked;
    long server;
    const char* name;
    long workstation;
  } cases[] = {
      {"alpha", kSuccess, "ALPHA", kErrorNotSupported},  // answers; nothing more to ask
      {"\\\\alpha.test", kSuccess, "ALPHA.TEST", kErrorNotSupported},
      {"192.0.2.10", kSuccess, "ALPHA.TEST", kErrorNotSupported},  // named by the resolver
      {"beta", kErrorBadNetPath, "", kErrorBadNetPath},            // there, but silent
      {"gamma", kErrorBadNetPath, "", kErrorBadNetPath},           // a name without a host
      {"192.0.2.99", kErrorBadNetPath, "", kErrorBadNetPath},      // an address without a host
      {"nosuch", kErrorBadNetPath, "", kErrorBadNetPath},          // a name that does not resolve
  };
  std::vector<std::string> args;
  for (const auto& c : cases) args.push_back(c.asked);
  auto run = network.runInStation(PROBE_TOOL, args);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::istringstream lines(run.out);
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << c.asked;
    std::ostringstream expected;
    expected << c.asked << "|" << c.server << "|" << c.name << "|" << c.workstation;
    EXPECT_EQ(line, expected.str());
  }
}

}  // namespace
}  // namespace cvd::netbrowse
