// The trap path under load: our receiver (storing every trap in a SQLite event database)
// against net-snmp's snmptrapd (writing every trap to a file), both on tmpfs, pinned to the
// same cores, with the same socket receive buffer, inside a private network namespace.
// A captured SNMPv1 trap datagram is replayed at fixed open-loop rates; per rate the fraction
// each kept, the highest rate each keeps with less than 0.1% loss and the ratio ours /
// snmptrapd are printed, then a burst of 10,000 traps at once and the receiver's peak memory.
//
//   trap_rate_bench <trap_sink_driver> <snmptrapd> [seconds per rate step]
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
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/alerts/action_store.h"
#include "console/alerts/alert_store.h"
#include "db/testing/db_test.h"
#include "mib/testsupport/base_store.h"
#include "testsupport/background_program.h"
#include "testsupport/netns.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kOurPort = 162;
constexpr std::uint16_t kPeerPort = 1162;
constexpr std::uint16_t kCapturePort = 2162;
// Both receivers ask the kernel for this receive buffer (our session's 131072 bytes, which it
// asks for eight times over; snmptrapd through serverRecvBuf), which the kernel doubles.
constexpr int kReceiveBuffer = 8 * 131072;
const char kReceiverCores[] = "2,3";
constexpr int kSenderCore = 5;
const int kRates[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000};
constexpr int kBurst = 10000;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// One trap as net-snmp's snmptrap sends it, caught on a socket of our own.
std::string CaptureTrap(int bindings) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kCapturePort);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  std::vector<std::string> args = {"-v1",
                                   "-c",
                                   "public",
                                   "-M",
                                   "/nonexistent",
                                   "-m",
                                   "",
                                   "127.0.0.1:" + std::to_string(kCapturePort),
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
  datagram.resize(static_cast<std::size_t>(got));
  return datagram;
}

// The kernel's drops of the socket bound to `port` (the last column of /proc/net/udp).
std::int64_t KernelDrops(std::uint16_t port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  std::int64_t drops = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, field;
    fields >> slot >> local;
    if (local.size() < 5 || local.substr(local.size() - 5) != wanted) continue;
    while (fields >> field) {
    }
    drops += std::atoll(field.c_str());
  }
  return drops;
}

// A process's memory figure from /proc (VmHWM: peak resident set; VmRSS: now), in KiB.
long MemoryKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  }
  return -1;
}

// Sends `count` copies of the datagram at `rate` per second on a fixed schedule that does not
// wait for the receiver (rate 0: as fast as possible). Stops after twice the planned time.
int Send(const std::string& datagram, std::uint16_t port, int count, int rate) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int buffer = 4 * 1024 * 1024;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto start = Clock::now();
  double planned = rate > 0 ? double(count) / rate : 1.0;
  auto limit = start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(2 * planned + 1));
  int sent = 0;
  while (sent < count && Clock::now() < limit) {
    int due = count;
    if (rate > 0) {
      double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      due = std::min(count, static_cast<int>(elapsed * rate) + 1);
    }
    for (; sent < due; ++sent) {
      sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    if (rate > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  close(fd);
  return sent;
}

// A receiver under test: how to count what it kept and where it listens.
struct Sink {
  std::string name;
  std::uint16_t port;
  std::function<std::int64_t()> stored;
  pid_t pid;
};

struct Step {
  int sent = 0;
  std::int64_t kept = 0;
  std::int64_t drops = 0;
  long peakKb = 0;  // the sink's peak resident memory so far
  double fraction() const { return sent ? double(kept) / sent : 0; }
};

// Sends one step and waits until the sink has stored all of it or stopped storing.
Step Run(const Sink& sink, const std::string& datagram, int count, int rate) {
  std::int64_t before = sink.stored();
  std::int64_t dropsBefore = KernelDrops(sink.port);
  Step step;
  step.sent = Send(datagram, sink.port, count, rate);
  std::int64_t last = -1;
  auto lastChange = Clock::now();
  auto deadline = Clock::now() + std::chrono::seconds(180);
  while (Clock::now() < deadline) {
    std::int64_t now = sink.stored() - before;
    if (now >= step.sent) break;
    if (now != last) {
      last = now;
      lastChange = Clock::now();
    } else if (Clock::now() - lastChange > std::chrono::milliseconds(1500)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  step.kept = sink.stored() - before;
  step.drops = KernelDrops(sink.port) - dropsBefore;
  step.peakKb = MemoryKb(sink.pid, "VmHWM:");
  return step;
}

std::int64_t CountLines(const fs::path& file, const std::string& start) {
  std::ifstream in(file);
  std::string line;
  std::int64_t n = 0;
  while (std::getline(in, line)) n += line.rfind(start, 0) == 0;
  return n;
}

void PinSelf(int core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Highest rate with less than 0.1% loss, 0 when none.
int LosslessRate(const std::vector<Step>& steps) {
  int best = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].fraction() > 0.999) best = kRates[i];
  }
  return best;
}

struct Scenario {
  const char* title;
  bool ruleAndStore;  // one alert rule, and the base modules' compiled store to name traps
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: trap_rate_bench <trap_sink_driver> <snmptrapd> [seconds per step]\n");
    return 2;
  }
  const std::string driver = argv[1], snmptrapd = argv[2];
  const double stepSeconds = argc > 3 ? std::atof(argv[3]) : 5.0;
  if (!fs::exists(snmptrapd)) {
    std::printf("trap_rate_bench: skipped, %s is not installed (package snmptrapd)\n",
                snmptrapd.c_str());
    return 0;
  }
  std::string why = cvd::testing::EnterPrivateNetworkNamespace();
  if (!why.empty()) {
    std::printf("trap_rate_bench: skipped, %s\n", why.c_str());
    return 0;
  }
  if (fs::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);  // everything on tmpfs
  PinSelf(kSenderCore);

  cvd::testing::TempDir dir;
  cvd::db::testing::TestDataSource source(cvd::db::Engine::SQLite);
  cvd::testing::ScopedEnv root("CVD_ROOT", (dir / "root").string());
  auto events = source.connect();

  const fs::path peerDir = dir / "snmptrapd", peerOut = peerDir / "traps.txt";
  fs::create_directories(peerDir);
  std::ofstream(peerDir / "snmptrapd.conf")
      << "disableAuthorization yes\n[snmp] serverRecvBuf " << kReceiveBuffer << "\n";
  cvd::testing::ScopedEnv confPath("SNMPCONFPATH", peerDir.string());
  cvd::testing::ScopedEnv mibs("MIBS", "");
  cvd::testing::BackgroundProgram peer(
      {"/usr/bin/taskset", "-c", kReceiverCores, snmptrapd, "-f", "-n", "-m", "", "-M",
       "/nonexistent", "-C", "-c", (peerDir / "snmptrapd.conf").string(), "-F", "TRAP %a\n", "-Lf",
       peerOut.string(), "127.0.0.1:" + std::to_string(kPeerPort)},
      peerDir / "stdout.txt");
  Sink peerSink{"snmptrapd", kPeerPort, [&] { return CountLines(peerOut, "TRAP "); }, peer.pid()};

  std::string twoBindings = CaptureTrap(2), tenBindings = CaptureTrap(10);
  if (twoBindings.empty() || tenBindings.empty()) {
    std::fprintf(stderr, "trap_rate_bench: could not capture a trap from snmptrap\n");
    return 1;
  }
  std::printf("Trap path: our receiver (SQLite on tmpfs) against snmptrapd (file on tmpfs)\n");
  std::printf(
      "receivers on cores %s, sender on core %d, SO_RCVBUF %d asked (kernel doubles it), "
      "%.1f s per rate step\n",
      kReceiverCores, kSenderCore, kReceiveBuffer, stepSeconds);
  std::printf("machine load: %s", cvd::testing::RunProgram("/usr/bin/uptime", {}).out.c_str());

  const Scenario scenarios[] = {{"no rules, no viewers", false},
                                {"one alert rule, compiled MIB store", true}};
  bool failed = false;
  for (const Scenario& scenario : scenarios) {
    const fs::path install = dir / (scenario.ruleAndStore ? "install-rule" : "install");
    fs::create_directories(install);
    if (scenario.ruleAndStore) {
      if (cvd::mib::testing::BaseStoreFile().empty()) {
        std::fprintf(
            stderr,
            "trap_rate_bench: the base modules did not compile; run scripts/install-deps\n");
        return 1;
      }
      fs::copy_file(cvd::mib::testing::BaseStoreFile(), install / "mymibs.bin");
      // A rule on every trap of the enterprise whose keyword never matches: each trap is
      // checked against it and no action runs.
      std::int32_t criteria = cvd::alerts::FindOrInsertCriteria(
          *events, {.enterpriseOid = "1.3.6.1.4.1.8072.3.2.10", .eventDescription = "NEVER-SEEN"});
      cvd::alerts::CreateAlert(*events, "bench", criteria,
                               {.messageId = cvd::alerts::SaveMessageAction(*events, "bench")});
    }
    std::ofstream(install / "trapsink.ini")
        << "[TrapSink]\ntraps_port = " << kOurPort << "\ndbname = " << source.name()
        << "\ndebug = 1\nqww = 1\nkxw = 1\nlogsize = 0\n[End]\n";
    cvd::testing::BackgroundProgram ours(
        {"/usr/bin/taskset", "-c", kReceiverCores, driver, install.string()},
        install / "stdout.txt");
    if (!WaitUntil(
            [&] {
              std::string log = ReadText(install / "trapsinklog.txt");
              return log.find("Listening for traps.") != std::string::npos &&
                     log.find("Started DB Action Thread...") != std::string::npos;
            },
            std::chrono::seconds(60))) {
      std::fprintf(stderr, "trap_rate_bench: the receiver did not start:\n%s\n",
                   ReadText(install / "trapsinklog.txt").c_str());
      return 1;
    }
    Sink ourSink{"ours", kOurPort,
                 [&] { return events->queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0); },
                 ours.pid()};
    const long startRss = MemoryKb(ours.pid(), "VmRSS:");

    for (const auto& [label, datagram] :
         {std::pair<const char*, const std::string&>{"2 bindings", twoBindings},
          std::pair<const char*, const std::string&>{"10 bindings", tenBindings}}) {
      std::printf("\n[%s; %s; %zu-byte datagram]\n", scenario.title, label, datagram.size());
      std::printf("%9s %9s %10s %8s %9s %11s %10s\n", "rate/s", "sent", "ours kept", "drops",
                  "peak KiB", "snmptrapd", "drops");
      std::vector<Step> ourSteps, peerSteps;
      for (int rate : kRates) {
        int count = static_cast<int>(rate * stepSeconds);
        // The peers take turns at each rate, so that a busy moment weighs on both alike.
        peerSteps.push_back(Run(peerSink, datagram, count, rate));
        ourSteps.push_back(Run(ourSink, datagram, count, rate));
        const Step& o = ourSteps.back();
        const Step& p = peerSteps.back();
        std::printf("%9d %9d %9.2f%% %8lld %9ld %10.2f%% %10lld\n", rate, o.sent,
                    100 * o.fraction(), static_cast<long long>(o.drops), o.peakKb,
                    100 * p.fraction(), static_cast<long long>(p.drops));
      }
      int ourBest = LosslessRate(ourSteps), peerBest = LosslessRate(peerSteps);
      std::printf("highest rate with <0.1%% loss: ours %d/s, snmptrapd %d/s, ratio %.2f\n", ourBest,
                  peerBest, peerBest ? double(ourBest) / peerBest : 0.0);
    }

    Step peerBurst = Run(peerSink, twoBindings, kBurst, 0);
    Step ourBurst = Run(ourSink, twoBindings, kBurst, 0);
    std::printf(
        "burst of %d traps at once: ours stored %lld (kernel drops %lld), snmptrapd wrote %lld "
        "(kernel drops %lld)\n",
        kBurst, static_cast<long long>(ourBurst.kept), static_cast<long long>(ourBurst.drops),
        static_cast<long long>(peerBurst.kept), static_cast<long long>(peerBurst.drops));
    std::printf(
        "receiver memory: %ld KiB resident after start, peak %ld KiB over all storms; "
        "snmptrapd peak %ld KiB\n",
        startRss, MemoryKb(ours.pid(), "VmHWM:"), MemoryKb(peer.pid(), "VmHWM:"));
    auto last =
        events->queryOne("SELECT EventDescription FROM EventTrap ORDER BY SequenceNumber DESC");
    std::printf("the last trap's bindings were stored as \"%s\"\n",
                last ? last->text(0).c_str() : "");
    if (ourBurst.kept != kBurst) failed = true;
    if (ours.exited()) {
      std::fprintf(stderr, "trap_rate_bench: the receiver ended during the run\n");
      return 1;
    }
  }
  std::printf("machine load: %s", cvd::testing::RunProgram("/usr/bin/uptime", {}).out.c_str());
  return failed ? 1 : 0;
}
