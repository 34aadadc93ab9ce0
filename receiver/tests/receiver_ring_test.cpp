// Receivers of the suite that are registered as each other's viewers, each on a host of its
// own: two that register each other and three in a ring, on the trap side (forwarded to the
// next receiver's trap port) and on the event side (to its syslog port). Each receiver gets
// one message of its own; whatever one receiver forwards must not be stored or forwarded
// again by the next, while a real viewer (net-snmp's snmptrapd) registered at every receiver
// still gets every item once.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "db/setup/setup.h"
#include "receiver/core/receiver.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/receiver_fixture.h"
#include "receiver/tests/viewer_peer.h"
#include "receiver/trapsink/run_hooks_wiring.h"
#include "receiver/viewers/viewer_thread.h"
#include "testsupport/veth_network.h"

namespace cvd::receiver::testing {
namespace {

using cvd::testing::VethNetwork;

constexpr std::uint16_t kRealViewerPort = 1162;

std::string HostAddress(std::size_t i) { return "192.0.2." + std::to_string(10 + i); }

// Sends a registration request from inside namespace `ns` to address:port and returns the
// reply, or "" when none came.
std::string AskListenerFrom(const std::string& ns, const std::string& address,
                            std::uint16_t port, const std::string& request) {
  std::string reply;
  VethNetwork::RunIn(ns, [&] {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) == 1) {
      char buffer[512];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) reply.assign(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
  });
  return reply;
}

// One receiver of the ring, run in its host's namespace on a thread of its own, storing into
// a data source of its own.
class RingReceiver {
 public:
  RingReceiver(const std::string& ns, const std::string& dataSource,
               const std::filesystem::path& install, bool trapSide, const std::string& allow)
      : ns_(ns), install_(install) {
    std::filesystem::create_directories(install_);
    std::ofstream(install_ / "trapsink.ini")
        << "[TrapSink]\ntraps_port = 162\ndbname = " << dataSource << "\ndebug = 2\n"
        << (trapSide ? "kxw = 1\nqww = 0\nsyslog = 0\n" : "kxw = 0\nqww = 1\nsyslog = 1\n")
        << "viewer_allow = " << allow << "\n[End]\n";
    ResetConfig(config_);
    receiver_.setRunHooks(WholeReceiverRunHooks());
    DbActionHooks hooks;
    hooks.forward = [this](std::unique_ptr<ActionItem>& item) { return viewer_.putItem(item); };
    hooks.forwarding = [this] { return viewer_.hasViewers(); };
    receiver_.setDbActionHooks(std::move(hooks));
    receiver_.setViewerThread(&viewer_);
  }
  ~RingReceiver() { stop(); }

  void start() {
    std::strcpy(dirBuffer_, install_.c_str());
    thread_ = std::thread([this] {
      VethNetwork::ThreadIn inside(ns_);
      result_ = receiver_.run(dirBuffer_);
    });
  }
  void stop() {
    if (!thread_.joinable()) return;
    receiver_.requestStop();
    thread_.join();
  }
  std::string log() const { return ReadText(install_ / kLogFileName); }
  bool ready() const {
    const std::string text = log();
    return text.find("DB Action Thread connected to the database.") != std::string::npos &&
           text.find("Started Remote Viewer Thread...") != std::string::npos &&
           (config_.kxw == 0 || text.find("Listening for traps.") != std::string::npos);
  }
  int result() const { return result_.load(); }

 private:
  const std::string ns_;
  const std::filesystem::path install_;
  QwrxConfig config_;
  ReceiverLog log_;
  PacingClock clock_{std::chrono::milliseconds(10)};
  Receiver receiver_{config_, log_, clock_};
  ViewerThread viewer_{config_, log_, clock_};
  char dirBuffer_[512] = {};
  std::thread thread_;
  std::atomic<int> result_{0};
};

struct RingCase {
  const char* name;
  bool trapSide;
  std::size_t receivers;
};
void PrintTo(const RingCase& c, std::ostream* out) { *out << c.name; }

class ReceiverRingTest : public ::testing::TestWithParam<RingCase> {
 protected:
  void SetUp() override {
    if (std::string why = VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    source_ = std::make_unique<db::testing::TestDataSource>(db::Engine::SQLite);
    network_ = std::make_unique<VethNetwork>(Hosts());
  }

  std::vector<cvd::testing::VethHost> Hosts() const {
    std::vector<cvd::testing::VethHost> hosts;
    for (std::size_t i = 0; i < GetParam().receivers; ++i) hosts.push_back({{HostAddress(i)}});
    return hosts;
  }
  // A data source of its own for receiver i, registered beside the test's.
  std::string DataSource(std::size_t i) {
    if (i == 0) return source_->name();
    const std::string name = "cvddb" + std::to_string(i);
    db::setup::DataSource source =
        db::setup::SqliteDataSource(name, source_->folder() / (name + ".db"));
    db::setup::CreateSchema(source_->odbc(), source, db::schema::EventDatabase());
    db::setup::RegisterDataSource(source, db::setup::Scope::User);
    return name;
  }
  std::int64_t Rows(std::size_t i, const std::string& table) {
    db::Connection connection(source_->odbc(), i == 0 ? source_->name() : "cvddb" + std::to_string(i),
                              std::chrono::seconds(5));
    return connection.queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
  std::string Texts(std::size_t i, const std::string& table, const std::string& column) {
    db::Connection connection(source_->odbc(), i == 0 ? source_->name() : "cvddb" + std::to_string(i),
                              std::chrono::seconds(5));
    std::string all;
    for (const db::Row& row : connection.query("SELECT " + column + " FROM " + table))
      all += row.text(0) + "\n";
    return all;
  }

  std::unique_ptr<db::testing::TestDataSource> source_;
  std::unique_ptr<VethNetwork> network_;
  cvd::testing::TempDir dir_;
  cvd::testing::ScopedEnv root_{"CVD_ROOT", (dir_ / "root").string()};
};

TEST_P(ReceiverRingTest, WhatAReceiverForwardedIsNeverStoredOrForwardedAgain) {
  const RingCase ring = GetParam();
  const std::size_t n = ring.receivers;
  const std::uint16_t listener = ring.trapSide ? kTrapSideListenerPort : kEventSideListenerPort;
  const std::uint16_t intake = ring.trapSide ? 162 : 514;
  const std::string table = ring.trapSide ? "EventTrap" : "Events_Table";

  // Every receiver allows the other receivers and the station, where the real viewer runs.
  std::string allow = VethNetwork::kStationAddress;
  for (std::size_t i = 0; i < n; ++i) allow += "," + HostAddress(i);
  std::vector<std::unique_ptr<RingReceiver>> receivers;
  for (std::size_t i = 0; i < n; ++i) {
    receivers.push_back(std::make_unique<RingReceiver>(network_->host(i), DataSource(i),
                                                       dir_ / ("r" + std::to_string(i)),
                                                       ring.trapSide, allow));
  }
  for (auto& receiver : receivers) receiver->start();
  for (std::size_t i = 0; i < n; ++i)
    ASSERT_TRUE(WaitFor([&] { return receivers[i]->ready(); })) << receivers[i]->log();

  TrapViewer viewer(kRealViewerPort, VethNetwork::kStationAddress, network_->station());
  ASSERT_TRUE(viewer.ready()) << viewer.log();
  const std::string connectViewer = "Connect\n\n\n\n" + std::to_string(kRealViewerPort) + "\n";
  const std::string connectReceiver = "Connect\n\n\n\n" + std::to_string(intake) + "\n";
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(AskListenerFrom(network_->station(), HostAddress(i), listener, connectViewer),
              Reply(kReplyRegistered));
    // Receiver i is a viewer of the next one: two register each other, three make a ring.
    const std::size_t next = (i + 1) % n;
    ASSERT_EQ(AskListenerFrom(network_->host(i), HostAddress(next), listener, connectReceiver),
              Reply(kReplyRegistered));
  }

  // One message of its own to each receiver.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string seed = "seed-" + std::to_string(i);
    cvd::testing::ProgramResult sent;
    if (ring.trapSide) {
      sent = network_->runInStation(
          "/usr/bin/snmptrap",
          {"-M", "/nonexistent", "-m", "", "-v1", "-c", "public", HostAddress(i) + ":162",
           "1.3.6.1.4.1.8072.3.2.10", "10.1.1.1", "6", "1", "", "1.3.6.1.2.1.1.5.0", "s", seed},
          {{"MIBS", ""}});
    } else {
      sent = network_->runInStation("/usr/bin/logger",
                                    {"-n", HostAddress(i), "-P", "514", "-d", seed});
    }
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
  }
  ASSERT_TRUE(WaitFor([&] { return viewer.traps().size() >= n; })) << viewer.log();
  std::this_thread::sleep_for(std::chrono::seconds(10));

  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE("receiver " + std::to_string(i));
    EXPECT_EQ(Rows(i, table), 1) << receivers[i]->log();
    EXPECT_THAT(Texts(i, table, ring.trapSide ? "EventDescription" : "Event_Description"),
                ::testing::HasSubstr("seed-" + std::to_string(i)));
  }
  // The real viewer got every item once: one from each receiver.
  const std::vector<std::string> got = viewer.traps();
  EXPECT_EQ(got.size(), n) << viewer.log();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string seed = "seed-" + std::to_string(i);
    EXPECT_EQ(std::count_if(got.begin(), got.end(),
                            [&](const std::string& line) {
                              return line.find(seed) != std::string::npos;
                            }),
              1)
        << viewer.log();
  }
  // Each receiver took one forwarded item from the one before it, and told so.
  for (std::size_t i = 0; i < n; ++i) {
    receivers[i]->stop();
    EXPECT_EQ(LoggedSum(receivers[i]->log(), "forwarded by a receiver: "), 1u)
        << receivers[i]->log();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rings, ReceiverRingTest,
    ::testing::Values(RingCase{"TrapSideTwo", true, 2}, RingCase{"TrapSideThreeInARing", true, 3},
                      RingCase{"EventSideTwo", false, 2},
                      RingCase{"EventSideThreeInARing", false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::receiver::testing
