/*
 * Tests the checksum and the sequence counter alone, then Ping and PingMany on a small virtual
 * network, once with a ping socket and once with a raw one. The fixture builds the network, moves
 * the test thread into the station's namespace and opens the socket there. Hosts either answer
 * through their kernel or stay silent; for one silent host a Responder thread can answer instead,
 * with replies that are wrong in one chosen way. Without support for such a network, the network
 * tests are skipped.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

#include "platform/icmp/icmp_echo.h"
#include "testsupport/veth_network.h"

namespace cvd::icmp {
namespace {

using namespace std::chrono_literals;
using cvd::testing::VethHost;
using cvd::testing::VethNetwork;

in_addr Address(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return address;
}

std::string Text(in_addr address) {
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// In the RFC's example the words add up to 0x2DDF0, which folds to 0xDDF2; its complement is
// 0x220D. The single byte 01 counts as the word 0x0100, giving 0xFEFF.
TEST(InternetChecksum, MatchesRfc1071) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint16_t sum;
  } cases[] = {
      {{}, 0xFFFF},
      {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},  // the RFC's own example
      {{0x01}, 0xFEFF},                                            // odd byte padded after
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},                          // carries fold back in
  };
  for (const auto& c : cases)
    EXPECT_EQ(InternetChecksum(c.bytes), c.sum) << c.bytes.size() << " bytes";
}

TEST(EchoCounters, ThreadsNeverShareASequenceNumber) {
  std::vector<std::vector<std::uint16_t>> taken(8);
  std::vector<std::thread> threads;
  // Each thread writes to its own vector, and the outer one is not resized meanwhile, so no lock
  // is needed and the references stay valid.
  for (auto& mine : taken)
    threads.emplace_back([&mine] {
      for (int i = 0; i < 1000; ++i) mine.push_back(NextSequence());
    });
  for (auto& t : threads) t.join();
  std::set<std::uint16_t> all;
  for (const auto& mine : taken) all.insert(mine.begin(), mine.end());
  // The 8 * 1000 numbers are fewer than the 65536 values of the counter, so wrapping cannot repeat
  // one; a smaller set would mean two threads got the same number.
  EXPECT_EQ(all.size(), 8000u);
}

// Answers echo requests that reach a host whose kernel ignores them, with replies forged the
// way the current case asks; a second socket bound to another address of the host sends the
// replies that must come from the wrong sender.
class Responder {
 public:
  enum class Forgery { None, OtherIdentifier, OtherSequence, OtherSender, RequestEchoedBack };

  Responder(const std::string& ns, const char* ownAddress, const char* otherAddress) {
    // A socket stays in the network namespace it was created in, so the worker thread can use both
    // without entering it.
    VethNetwork::RunIn(ns, [&] {
      listen_ = Bound(ownAddress);
      other_ = Bound(otherAddress);
    });
    icmp_filter filter{~(1U << 8)};  // echo requests only
    setsockopt(listen_, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    worker_ = std::thread([this] { run(); });
  }
  ~Responder() {
    // The worker must end before its descriptors are closed. It sees the flag within about 50 ms,
    // the longest its poll waits.
    stop_ = true;
    worker_.join();
    close(listen_);
    close(other_);
  }

  // Set by the test while the worker runs, hence atomic.
  std::atomic<Forgery> forgery{Forgery::None};

 private:
  static int Bound(const char* address) {
    int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = Address(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
      throw std::runtime_error("responder socket");
    return fd;
  }

  void run() {
    while (!stop_) {
      pollfd ready{listen_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      std::uint8_t packet[2048];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t got =
          recvfrom(listen_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &length);
      // 28 bytes are the smallest IP header, 20, plus the ICMP header, 8.
      if (got < 28) continue;
      std::size_t header = std::size_t(packet[0] & 0x0F) * 4;
      // Starts behind the IP header, which the kernel writes anew on sending; identifier, sequence
      // and data are copied from the request, as a true reply requires.
      std::vector<std::uint8_t> reply(packet + header, packet + got);
      reply[0] = 0;
      // Read once, so that a change by the test cannot mix two cases in one packet.
      Forgery f = forgery;
      // Byte 4 is the high half of the identifier and byte 7 the low half of the sequence; the
      // exclusive or with a nonzero value always changes them.
      if (f == Forgery::OtherIdentifier) reply[4] ^= 0x55;
      if (f == Forgery::OtherSequence) reply[7] ^= 0x01;
      if (f == Forgery::RequestEchoedBack) reply[0] = 8;
      // The sum is taken after the forging and with its own field at zero. It is therefore
      // correct, and a forged reply is turned down for what was forged and not for a bad checksum.
      reply[2] = reply[3] = 0;
      std::uint16_t sum = InternetChecksum(reply);
      reply[2] = std::uint8_t(sum >> 8);
      reply[3] = std::uint8_t(sum);
      // Each socket is bound to its own address, which becomes the sender of what goes out through
      // it.
      int out = f == Forgery::OtherSender ? other_ : listen_;
      sendto(out, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
  }

  int listen_ = -1;
  int other_ = -1;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// The station pings from its namespace; host 0 answers, host 1 is silent, host 2 is the
// responder's. Ping sockets are allowed there for every group, so both kinds can be tried.
class EchoOnNetwork : public ::testing::TestWithParam<SocketChoice> {
 protected:
  void SetUp() override {
    if (std::string why = VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    network_ = std::make_unique<VethNetwork>(std::vector<VethHost>{
        {{"192.0.2.10"}, true}, {{"192.0.2.20"}, false}, {{"192.0.2.30", "192.0.2.31"}, false}});
    // Must be set before the socket is opened, since the kernel checks the group when a ping
    // socket is created.
    VethNetwork::SetSysctl(network_->station(), "ipv4/ping_group_range", "0 2147483647");
    // Entered before open, because the socket belongs to the namespace its thread is in at that
    // moment.
    inStation_ = std::make_unique<VethNetwork::ThreadIn>(network_->station());
    ASSERT_EQ(socket_.open(GetParam()), 0);
  }
  // Runs after a skipped SetUp too, when both pointers are null and the socket was never opened;
  // each step accepts that. The thread leaves the namespace before the network is taken down.
  void TearDown() override {
    socket_.close();
    inStation_.reset();
    network_.reset();
  }

  PingResult PingOnce(const char* target, std::chrono::milliseconds timeout = 2000ms,
                      int attempts = 1) {
    PingOptions options;
    options.timeout = timeout;
    options.attempts = attempts;
    return Ping(socket_, Address(target), options);
  }

  std::unique_ptr<VethNetwork> network_;
  std::unique_ptr<VethNetwork::ThreadIn> inStation_;
  EchoSocket socket_;
};

TEST_P(EchoOnNetwork, OpensTheKindAsked) {
  // Holds for the two choices the suite is run with; Automatic is not among them.
  EXPECT_EQ(socket_.kind(),
            GetParam() == SocketChoice::PingOnly ? SocketKind::Ping : SocketKind::Raw);
}

TEST_P(EchoOnNetwork, AnsweringHostsGiveTheStationAddress) {
  struct Case {
    const char* target;
    const char* local;
  } cases[] = {{"127.0.0.1", "127.0.0.1"}, {"192.0.2.10", VethNetwork::kStationAddress}};
  for (const auto& c : cases) {
    PingResult result = PingOnce(c.target);
    ASSERT_EQ(result.status, PingStatus::Answered) << c.target;
    EXPECT_EQ(Text(result.localAddress), c.local) << c.target;
    EXPECT_GT(result.roundTrip.count(), 0) << c.target;
  }
}

TEST_P(EchoOnNetwork, SilenceIsNoReplyAfterEveryAttempt) {
  // The first address belongs to the silent host, the second to no host of the network.
  for (const char* target : {"192.0.2.20", "192.0.2.99"}) {
    std::vector<SocketError> reported;
    PingOptions options;
    options.timeout = 300ms;
    options.attempts = 2;
    options.onError = [&](const SocketError& e) { reported.push_back(e); };
    PingResult result = Ping(socket_, Address(target), options);
    EXPECT_EQ(result.status, PingStatus::NoReply) << target;
    // The kernel may refuse to send to a neighbour that never answered; nothing else fails.
    for (const auto& e : reported) EXPECT_STREQ(e.call, "sendto()");
  }
}

TEST_P(EchoOnNetwork, OnlyTheExactReplyFromTheTargetCounts) {
  Responder responder(network_->host(2), "192.0.2.30", "192.0.2.31");
  using Forgery = Responder::Forgery;
  // Each of these waits runs to its end, so the timeout is short.
  for (Forgery forgery : {Forgery::OtherIdentifier, Forgery::OtherSequence, Forgery::OtherSender,
                          Forgery::RequestEchoedBack}) {
    responder.forgery = forgery;
    EXPECT_EQ(PingOnce("192.0.2.30", 300ms).status, PingStatus::NoReply) << int(forgery);
  }
  // The same responder is now accepted, which shows that the silence before came from the
  // forgeries and not from a responder that did not work.
  responder.forgery = Forgery::None;
  EXPECT_EQ(PingOnce("192.0.2.30").status, PingStatus::Answered);
}

TEST_P(EchoOnNetwork, ManyHostsAtOnceEachGetTheirOwnAnswer) {
  std::vector<in_addr> targets{Address("192.0.2.10"), Address("192.0.2.99"), Address("127.0.0.1"),
                               Address("192.0.2.20"), Address("192.0.2.10")};
  MultiPingResult result = PingMany(socket_, targets, 500ms);
  EXPECT_FALSE(result.waitFailed);
  ASSERT_EQ(result.roundTrips.size(), targets.size());
  std::vector<bool> answered;
  for (const auto& time : result.roundTrips) answered.push_back(time.has_value());
  EXPECT_EQ(answered, (std::vector<bool>{true, false, true, false, true}));
}

INSTANTIATE_TEST_SUITE_P(SocketKinds, EchoOnNetwork,
                         ::testing::Values(SocketChoice::PingOnly, SocketChoice::RawOnly),
                         [](const auto& info) {
                           // Becomes the end of each test's name, as in "OpensTheKindAsked/Ping";
                           // GoogleTest wants these names to be unique.
                           return info.param == SocketChoice::PingOnly ? "Ping" : "Raw";
                         });

}  // namespace
}  // namespace cvd::icmp
