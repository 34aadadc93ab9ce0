// How long a restart leaves the trap port without a reader: the receiver service KxReceiver
// (procwarden running sinkhost, the event database on SQLite) restarted as the trap console
// restarts it, against net-snmp's snmptrapd restarted as a service manager restarts a daemon
// (SIGTERM, wait for its end, start it again), alternating, five times each, in one private
// network namespace. A sender numbers SNMPv1 traps (in their specific-trap field) at 200 a
// second across each restart; the gap is the time between the sending of the last trap kept
// before the lost ones and of the first kept after them (0 when none was lost).
//
//   restart_gap_bench <snmptrapd>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>

#include "bench/machine_load.h"
#include "bench/trap/snmptrapd_peer.h"
#include "console/shell/restart_service.h"
#include "snmp/snmp_pdu.h"
#include "tests/e2e/receiver_service_fixture.h"

namespace cvd::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPerSecond = 200;
constexpr int kRounds = 5;
constexpr std::uint16_t kPeerPort = 1162;
constexpr char kEnterprise[] = "1.3.6.1.4.1.8072.3.2.10";

std::string g_snmptrapd;

std::vector<std::uint8_t> NumberedTrap(int number) {
  snmp::SnmpPdu trap;
  trap.pduType = snmp::kPduTrapV1;
  trap.community = "public";
  trap.enterprise = kEnterprise;
  snmp::ParseIpv4Text("10.1.1.1", trap.agentAddress);
  trap.errorStatus = 6;
  trap.errorIndex = number;
  return trap.EncodePdu();
}

// Sends numbered traps to the port at kPerSecond until stopped, remembering when each went.
class Trickle {
 public:
  explicit Trickle(std::uint16_t port) : port_(port) {
    thread_ = std::thread([this] { run(); });
  }
  ~Trickle() { stop(); }
  void stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  int sent() const { return sent_.load(); }
  // The gap in milliseconds given the numbers kept; -1 when the last one sent was not kept.
  double gapMs(const std::set<int>& kept) const {
    const int last = sent();
    if (last == 0 || !kept.count(last)) return -1;
    int firstLost = 0, lastLost = 0;
    for (int n = 1; n <= last; ++n) {
      if (kept.count(n)) continue;
      if (firstLost == 0) firstLost = n;
      lastLost = n;
    }
    if (firstLost == 0) return 0;
    return std::chrono::duration<double, std::milli>(when_[lastLost + 1] - when_[firstLost - 1])
        .count();
  }

 private:
  void run() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = Clock::now();
    when_.push_back(start);
    for (int n = 1; !stop_.load() && n < kMost; ++n) {
      std::this_thread::sleep_until(start + n * std::chrono::microseconds(1000000 / kPerSecond));
      auto datagram = NumberedTrap(n);
      when_.push_back(Clock::now());
      sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
             sizeof to);
      sent_.store(n);
    }
    close(fd);
  }
  static constexpr int kMost = 60 * kPerSecond;
  std::uint16_t port_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::vector<Clock::time_point> when_ = [] {
    std::vector<Clock::time_point> v;
    v.reserve(kMost + 1);
    return v;
  }();
  std::thread thread_;
};

class RestartGapBench : public ::testing::Test, public ReceiverMachine {
 protected:
  void SetUp() override {
    SetUpMachine(source_.name(), "logsize = 1048576\ndebug = 1\n");
    if (IsSkipped()) return;
    db_ = std::make_unique<db::Connection>(source_.odbc(), source_.name(), std::chrono::seconds(5));
  }
  void TearDown() override { TearDownMachine(); }

  std::set<int> Kept() {
    std::set<int> numbers;
    for (const db::Row& row :
         db_->query("SELECT SpecificTrap FROM EventTrap WHERE EnterpriseOid = ?", {kEnterprise}))
      numbers.insert(static_cast<int>(row.int64(0)));
    db_->execute("DELETE FROM EventTrap");
    return numbers;
  }

  db::testing::TestDataSource source_{db::Engine::SQLite};
  std::unique_ptr<db::Connection> db_;
};

std::set<int> PeerKept(const std::filesystem::path& file) {
  std::set<int> numbers;
  std::istringstream lines(testing::FileText(file));
  // snmptrapd writes the specific-trap number as ".N"; its own lines (started, stopped) are
  // left out.
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 1 && line[0] == '.') numbers.insert(std::atoi(line.c_str() + 1));
  return numbers;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

TEST_F(RestartGapBench, ReceiverServiceAgainstSnmptrapd) {
  StartReceiver();
  std::vector<double> ours, theirs, calls;
  for (int round = 0; round < kRounds; ++round) {
    {
      Trickle trickle(kTrapPort);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const auto began = Clock::now();
      ASSERT_EQ(console::RestartService(kServiceName), console::kRestartDone);
      calls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
      ASSERT_TRUE(WaitFor([this] { return Status().currentState == service::kRunning; }));
      std::this_thread::sleep_for(std::chrono::seconds(2));
      trickle.stop();
      const int last = trickle.sent();
      WaitFor([&] { return db_->queryOne("SELECT COUNT(*) FROM EventTrap WHERE SpecificTrap = ?",
                                         {last})->int64(0) > 0; });
      ours.push_back(trickle.gapMs(Kept()));
    }
    {
      const std::filesystem::path folder = dir_ / "snmptrapd";
      std::filesystem::remove_all(folder);
      auto peer = std::make_unique<bench::Peer>(bench::StartPeer(
          folder, g_snmptrapd, "2-7", "snmptrapd", kPeerPort, "%q\n", {}, 212992));
      bench::WaitForPort(kPeerPort);
      Trickle trickle(kPeerPort);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      peer->program.reset();  // SIGTERM, and waits for its end
      peer = std::make_unique<bench::Peer>(bench::StartPeer(
          folder, g_snmptrapd, "2-7", "snmptrapd", kPeerPort, "%q\n", {}, 212992));
      bench::WaitForPort(kPeerPort);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      trickle.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      peer.reset();  // its log is complete once it has ended
      theirs.push_back(trickle.gapMs(PeerKept(folder / "traps.txt")));
    }
  }
  auto list = [](const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : " ") + std::to_string(int(v + 0.5));
    return text;
  };
  std::printf("restart gap (ms, %d traps/s): KxReceiver %s, median %.0f; snmptrapd %s, median "
              "%.0f; ratio %.2f\n",
              kPerSecond, list(ours).c_str(), Median(ours), list(theirs).c_str(), Median(theirs),
              Median(theirs) > 0 ? Median(ours) / Median(theirs) : 0.0);
  std::printf("console restart call (ms): %s, median %.0f\n", list(calls).c_str(), Median(calls));
  std::printf("machine %s\n", cvd::bench::MachineLoad().c_str());
}

}  // namespace
}  // namespace cvd::e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) cvd::e2e::g_snmptrapd = argv[1];
  return RUN_ALL_TESTS();
}
