// Reachability by ICMP echo: on loopback in a namespace of the test's own, with raw sockets
// and with unprivileged ping sockets, and on a small veth network beside another pinger.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "platform/icmp/icmp_echo.h"
#include "radio/api/zarn_server_api.h"
#include "radio/tests/radio_agent.h"
#include "testsupport/veth_network.h"

namespace {

using cvd::testing::VethHost;
using cvd::testing::VethNetwork;

void WriteSysctl(const std::string& key, const std::string& value) {
  std::ofstream("/proc/sys/net/ipv4/" + key) << value << "\n";
}

// The result of isIPReachable run by a child process under the user and group "nobody".
int ReachableAsNobody(const char* host) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    char local[20] = "";
    int result = isIPReachable(host, nullptr, 300, 1, local);
    // On loopback the kernel may answer to either end's address; any loopback address is right.
    _exit(result == 1 && std::string(local).rfind("127.", 0) == 0 ? 0 : 10 - result);
  }
  int status = 0;
  waitpid(child, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 200;
  return code == 0 ? 1 : 10 - code;
}

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = cvd::radio::testing::EnterTestNetwork(); !why.empty())
      GTEST_SKIP() << why;
  }
};

TEST_F(Loopback, RawSocketsAnswerWithTheStationAddress) {
  WriteSysctl("ping_group_range", "1 0");  // no ping sockets: a raw socket it must be
  char name[64] = "unchanged", local[20] = "";
  EXPECT_EQ(isIPReachable("127.0.0.7", name, 300, 2, local), 1);
  EXPECT_EQ(std::string(local).rfind("127.", 0), 0u) << local;
  EXPECT_STREQ(name, "-NA-");  // no reverse entry in a private namespace without resolvers
  EXPECT_EQ(ReachableAsNobody("127.0.0.7"), -2) << "neither socket kind is allowed";

  WriteSysctl("icmp_echo_ignore_all", "1");
  EXPECT_EQ(isIPReachable("127.0.0.7", nullptr, 100, 2, local), -6);
}

TEST_F(Loopback, PingSocketsServeUnprivilegedCallers) {
  WriteSysctl("ping_group_range", "0 2147483647");
  EXPECT_EQ(ReachableAsNobody("127.0.0.3"), 1);
  WriteSysctl("icmp_echo_ignore_all", "1");
  EXPECT_EQ(ReachableAsNobody("127.0.0.3"), -6);
}

TEST_F(Loopback, ArgumentsAndAddresses) {
  char name[64] = "unchanged";
  EXPECT_EQ(isIPReachable(nullptr, name, 100, 1, nullptr), -3);
  EXPECT_EQ(isIPReachable("0.0.0.0", name, 100, 1, nullptr), -10);
  EXPECT_EQ(isIPReachable("255.255.255.255", name, 100, 1, nullptr), -10);
  EXPECT_EQ(isIPReachable("", name, 100, 1, nullptr), -10);
  EXPECT_EQ(isIPReachable("1.2.3.4.5", name, 100, 1, nullptr), -10);
  EXPECT_EQ(isIPReachable("no-such-host.invalid", name, 100, 1, nullptr), -14);
  // A name pings its first address and leaves the name buffer alone.
  char local[20] = "";
  EXPECT_EQ(isIPReachable("localhost", name, 300, 1, local), 1);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_STREQ(local, "127.0.0.1");

  int rtt[3] = {7, 7, 7};
  char* none[] = {nullptr};
  EXPECT_EQ(PingMulti(none, 0, 100, rtt), -3);
  EXPECT_EQ(PingMulti(nullptr, 1, 100, rtt), -3);
  EXPECT_EQ(rtt[0], 7);
}

class BesideAnotherPinger : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    network_ = std::make_unique<VethNetwork>(
        std::vector<VethHost>{{{"192.0.2.10"}, true}, {{"192.0.2.11"}, false}});
  }
  std::unique_ptr<VethNetwork> network_;
};

TEST_F(BesideAnotherPinger, ASilentHostNeverLooksAlive) {
  VethNetwork::RunIn(network_->station(), [&] {
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    // The other pinger keeps the live host answering while the silent one is asked.
    std::thread other([&] {
      cvd::icmp::EchoSocket socket;
      if (socket.open(cvd::icmp::SocketChoice::RawOnly) != 0) return;
      in_addr live{};
      inet_aton("192.0.2.10", &live);
      for (int i = 0; i < 200 && !stop; ++i) {
        cvd::icmp::PingOptions options;
        options.timeout = std::chrono::milliseconds(20);
        if (cvd::icmp::Ping(socket, live, options).status == cvd::icmp::PingStatus::Answered)
          ++answered;
      }
    });
    char local[20] = "";
    EXPECT_EQ(isIPReachable("192.0.2.11", nullptr, 150, 3, local), -6);
    EXPECT_STREQ(local, "");
    char live[] = "192.0.2.10", name[] = "radio-7", silent[] = "192.0.2.11";
    char* hosts[] = {live, name, silent};
    int rtt[3] = {5, 5, 5};
    EXPECT_EQ(PingMulti(hosts, 3, 300, rtt), 1);
    EXPECT_GE(rtt[0], 1);
    EXPECT_EQ(rtt[1], -1);
    EXPECT_EQ(rtt[2], 0);
    EXPECT_EQ(isIPReachable("192.0.2.10", nullptr, 300, 2, local), 1);
    EXPECT_STREQ(local, VethNetwork::kStationAddress);
    stop = true;
    other.join();
    EXPECT_GT(answered.load(), 0);
  });
}

}  // namespace
