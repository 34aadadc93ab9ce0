/*
 * Makes one SNMP trap datagram with the snmptrap tool, replays copies of it at a loopback UDP
 * port, and reads from /proc what this costs the receiver and the kernel. CaptureTrap comes first,
 * since the senders need its bytes. SendOpenLoop then sends at a fixed pace whatever the receiver
 * does, while SustainedRate sends only as fast as the caller's stored counter advances. Both go
 * through BatchSender, and the functions keep no state between calls. The /proc readers take a
 * port or a process id, so they can watch a receiver in another process.
 */
#include "bench/trap/trap_traffic.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "testsupport/run_program.h"

namespace cvd::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Copies of one datagram to one loopback port, sent up to kBatch at a time with sendmmsg. The
// socket stays unconnected, so that an ICMP error of a port nobody listens on yet cannot fail
// later sends.
class BatchSender {
 public:
  // Keeps a pointer into `datagram`, not a copy, so the string must outlive the sender and stay
  // unchanged. All messages share the one iov_ and address; the const_cast only satisfies iovec,
  // as sending just reads the bytes.
  BatchSender(const std::string& datagram, std::uint16_t port)
      : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
        iov_{const_cast<char*>(datagram.data()), datagram.size()} {
    int buffer = 4 * 1024 * 1024;
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (mmsghdr& message : messages_) {
      message = {};
      message.msg_hdr.msg_name = &to_;
      message.msg_hdr.msg_namelen = sizeof to_;
      message.msg_hdr.msg_iov = &iov_;
      message.msg_hdr.msg_iovlen = 1;
    }
  }
  ~BatchSender() { close(fd_); }
  // messages_ points at this object's own to_ and iov_, and the destructor closes fd_, so a copy
  // would point into the old object and close the socket twice.
  BatchSender(const BatchSender&) = delete;
  BatchSender& operator=(const BatchSender&) = delete;

  // Sends `count` copies; returns how many went out.
  std::int64_t Send(std::int64_t count) {
    std::int64_t sent = 0;
    while (sent < count) {
      const unsigned batch = static_cast<unsigned>(std::min<std::int64_t>(kBatch, count - sent));
      // May take fewer than `batch`; the loop then carries on from the new count. An error ends
      // it, and the caller sees a total below `count`.
      const int done = sendmmsg(fd_, messages_, batch, 0);
      if (done <= 0) break;
      sent += done;
    }
    return sent;
  }

 private:
  static constexpr int kBatch = 64;
  int fd_;
  sockaddr_in to_{};
  iovec iov_;
  mmsghdr messages_[kBatch];
};

// The fields of /proc/net/udp's line of the socket bound to `port`.
std::vector<std::string> UdpLine(std::uint16_t port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  char wanted[8];
  // The local address column ends in the port as four hex digits, so port 162 is looked up as
  // ":00A2".
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> all;
    for (std::string field; fields >> field;) all.push_back(field);
    if (all.size() > 2 && all[1].size() >= 5 && all[1].substr(all[1].size() - 5) == wanted)
      return all;
  }
  return {};
}

}  // namespace

// Returns an empty string if snmptrap fails or nothing arrives within five seconds.
std::string CaptureTrap(int bindings, std::uint16_t capturePort) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(capturePort);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Bound before snmptrap runs, so that the trap waits in this socket's queue until recv fetches
  // it.
  bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  std::vector<std::string> args = {"-v1",
                                   "-c",
                                   "public",
                                   "-M",
                                   "/nonexistent",
                                   "-m",
                                   "",
                                   "127.0.0.1:" + std::to_string(capturePort),
                                   "1.3.6.1.4.1.8072.3.2.10",
                                   "10.1.1.1",
                                   "2",
                                   "0",
                                   ""};
  for (int i = 1; i <= bindings; ++i) {
    // Columns of ifTable (ifIndex, ifDescr, ifType, ...), which the compiled store names.
    args.insert(args.end(), {"1.3.6.1.2.1.2.2.1." + std::to_string(i), "i", std::to_string(i)});
  }
  auto sent = cvd::testing::RunProgram("/usr/bin/snmptrap", args, {{"MIBS", ""}});
  std::string datagram(2048, '\0');
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ssize_t got = sent.exitCode == 0 ? recv(fd, datagram.data(), datagram.size(), 0) : -1;
  close(fd);
  if (got <= 0) return {};
  // Cut to the received length, or every copy sent later would carry the rest of the 2048-byte
  // buffer.
  datagram.resize(static_cast<std::size_t>(got));
  return datagram;
}

namespace {

// One sender's share of an open-loop send, paced at `rate` per second.
Sent SendPaced(const std::string& datagram, std::uint16_t port, std::int64_t count, double rate) {
  BatchSender sender(datagram, port);
  const auto start = Clock::now();
  const double planned = rate > 0 ? count / rate : 1.0;
  // Gives up after twice the planned time plus a second: 5000 datagrams at 1000 per second may
  // take 11 seconds.
  const auto limit = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(2 * planned + 1));
  std::int64_t sent = 0;
  while (sent < count && Clock::now() < limit) {
    std::int64_t due = count;
    if (rate > 0) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      // Computed from the time since the start, so a late wake-up is made good by a larger batch.
      // The 1 lets the first datagram go at once: after 10.5 ms at 1000 per second, 11 are due.
      due = std::min<std::int64_t>(count, static_cast<std::int64_t>(elapsed * rate) + 1);
    }
    const std::int64_t wanted = due - sent;
    const std::int64_t went = sender.Send(wanted);
    sent += went;
    if (went < wanted) break;  // the socket refused: nothing more will go
    if (rate > 0 && sent < count) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return {static_cast<int>(sent), std::chrono::duration<double>(Clock::now() - start).count()};
}

}  // namespace

Sent SendOpenLoop(const std::string& datagram, std::uint16_t port, int count, int rate,
                  const std::vector<int>& cores) {
  if (cores.empty()) return SendPaced(datagram, port, count, rate);
  const int senders = static_cast<int>(cores.size());
  std::vector<Sent> shares(cores.size());
  std::vector<std::thread> threads;
  for (int i = 0; i < senders; ++i) {
    // The first senders take the remainder: 10 datagrams over 3 cores become 4, 3 and 3. The rate
    // is split in the same proportion, 1000 becoming 400, 300 and 300, so that all finish
    // together.
    const int share = count / senders + (i < count % senders ? 1 : 0);
    threads.emplace_back([&, i, share] {
      PinSelf(cores[static_cast<std::size_t>(i)]);
      // Each thread writes only its own slot of a vector that is never resized, so no lock is
      // needed; the slots are read after the joins.
      shares[static_cast<std::size_t>(i)] =
          SendPaced(datagram, port, share, count > 0 ? double(rate) * share / count : 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  Sent sent;
  for (const Sent& share : shares) {
    sent.count += share.count;
    // The senders run side by side, so the slowest one gives the duration, not the sum.
    sent.seconds = std::max(sent.seconds, share.seconds);
  }
  return sent;
}

// `seconds` must exceed 1, as the first second is warm-up and is left out; otherwise the result is
// 0. With 10000 stored at the warm-up mark and 90000 after 5 seconds, the rate is 80000 / 4 =
// 20000.
double SustainedRate(const std::string& datagram, std::uint16_t port,
                     const std::function<std::int64_t()>& stored, double seconds, int window) {
  BatchSender sender(datagram, port);
  // `stored` may already count earlier datagrams, so only its growth from here matters.
  const std::int64_t base = stored();
  std::int64_t sent = 0, atWarm = 0;
  auto start = Clock::now();
  auto warm = start + std::chrono::seconds(1);
  auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  bool warmed = false;
  while (Clock::now() < end) {
    std::int64_t done = stored() - base;
    if (!warmed && Clock::now() >= warm) {
      warmed = true;
      atWarm = done;
    }
    // Tops up to `window` unstored datagrams: with a window of 1000, 5000 sent and 4600 stored,
    // 600 more go out. A lost datagram holds its place in the window until the end, so the window
    // should fit the receiver's socket buffer.
    if (sent - done < window) sent += sender.Send(window - (sent - done));
    // One window per pause caps what can be measured at window / pause: short enough that
    // the cap (a million per second) stays far above what a receiver stores.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::int64_t done = stored() - base;
  double measured = seconds - 1;
  return warmed && measured > 0 ? double(done - atWarm) / measured : 0;
}

// The drop counter is the line's last column. 0 also stands for a port with no socket.
std::int64_t KernelDrops(std::uint16_t port) {
  auto fields = UdpLine(port);
  return fields.empty() ? 0 : std::atoll(fields.back().c_str());
}

long KernelQueuedBytes(std::uint16_t port) {
  auto fields = UdpLine(port);
  if (fields.size() < 5) return 0;
  // tx_queue:rx_queue in hex bytes.
  const std::string& queues = fields[4];
  // "00000000:00000300" gives 768, the receive half.
  return std::strtol(queues.substr(queues.find(':') + 1).c_str(), nullptr, 16);
}

// Queues copies on a socket that nobody reads and averages what the kernel charges, which includes
// its own overhead beyond the payload. The port must be free, else the result is 0, and all copies
// must fit the socket's default receive buffer, else the average comes out low.
long KernelChargePerDatagram(const std::string& datagram, std::uint16_t port) {
  int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(sink, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(sink);
    return 0;
  }
  constexpr int kCopies = 100;
  SendOpenLoop(datagram, port, kCopies, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Read before the close, which removes the socket's line from /proc/net/udp.
  const long rx = KernelQueuedBytes(port);
  close(sink);
  return rx / kCopies;
}

// `field` is the full name without its colon, which the + 1 skips: "VmRSS" on "VmRSS: 5120 kB"
// gives 5120. Returns -1 if the process or the field is not there.
long StatusNumber(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  }
  return -1;
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> all;
  for (std::string field; fields >> field;) all.push_back(field);
  if (all.size() < 13) return 0;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  // User and system time together: 250 and 50 ticks at 100 per second are 3 seconds.
  return (std::atof(all[11].c_str()) + std::atof(all[12].c_str())) / ticks;
}

void PinSelf(int core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  // Process id 0 means the calling thread alone, so each sender can pin itself without moving the
  // others.
  sched_setaffinity(0, sizeof set, &set);
}

}  // namespace cvd::bench
