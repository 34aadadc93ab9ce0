// The trap path under load: our receiver (storing every trap in a SQLite event database)
// against net-snmp's snmptrapd configured as its manual recommends for a file logger
// (doNotRetainNotificationLogs, no name lookups, no MIBs), once as Debian ships it writing one
// short line per trap, once the same with TCP wrappers' per-trap access check answered by a
// preloaded stub, and once writing the full trap text, all on tmpfs, pinned to the same cores,
// with the same socket receive buffer, inside a private network namespace. A captured SNMPv1
// trap datagram is replayed by a sender that batches its datagrams with sendmmsg and measures
// the rate it actually sent:
//   - at fixed open-loop rates in fine steps, up to the first step the sender cannot reach
//     (tried twice):
//     the rate sent, the part each kept, the kernel's drops and the process's own (sent - kept
//     - kernel drops), CPU per trap, and the highest rate under 0.1% lost (the highest step up
//     to which every step lost less than 0.1%), as a ratio ours / each peer;
//   - open loop for a minute from each one's highest step under 0.1% lost down: the sustained
//     rate, the highest rate held that long losing under 0.1%, with what it lost;
//   - in a closed loop (at most a window of traps ahead of what is stored), beside it;
//   - as a storm of twice our sustained rate: the stored rate and how fast the log grows;
//   - as one burst (10,000 traps in 50 ms), with snmptrapd given socket buffer memory equal to
//     ours plus our queues;
// and the floors of the same EventTrap row inserted straight through sqlite3 (256 rows per
// statement, as the receiver writes a run, and one row per statement) and through the ODBC
// driver (one row per statement), prepared once, 256 rows per transaction, in the same run.
// How many system calls snmptrapd makes per trap, and how many of them go to TCP wrappers'
// files, is counted with strace for both snmptrapd peers and printed with their figures. When
// the environment names a PostgreSQL server (CVD_TEST_PGHOST, CVD_TEST_PGPORT,
// CVD_TEST_PGUSER), the closed loop runs once more with the receiver storing into a database
// there, beside its insert statements run alone and psql's COPY of the same rows. The machine's
// load is printed with each figure.
//
//   trap_rate_bench <trap_sink_driver> <snmptrapd> [seconds per rate step] [store]
// ("store": only the closed loops and the floors, for work on the database path)
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/machine_load.h"
#include "bench/trap/snmptrapd_peer.h"
#include "bench/trap/store_floor.h"
#include "bench/trap/trap_traffic.h"
#include "console/store/action_store.h"
#include "console/store/alert_store.h"
#include "db/testing/db_test.h"
#include "mib/testsupport/base_store.h"
#include "platform/text/string_printf.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/db_action_thread.h"
#include "snmp/datagram_queue.h"
#include "testsupport/background_program.h"
#include "testsupport/netns.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace cvd::bench;
using cvd::StringPrintf;

constexpr std::uint16_t kOurPort = 162;
constexpr std::uint16_t kShortPeerPort = 1162;
constexpr std::uint16_t kFullPeerPort = 1163;
constexpr std::uint16_t kUnwrappedPeerPort = 1164;
constexpr std::uint16_t kCapturePort = 2162;
constexpr std::uint16_t kChargePort = 2163;
// Every receiver asks the kernel for this receive buffer (our session's 131072 bytes, which
// it asks for eight times over; snmptrapd through serverRecvBuf), which the kernel doubles.
constexpr int kReceiveBuffer = 8 * 131072;
constexpr int kReceiverCores[] = {2, 3};
// One sendmmsg loop sends a few hundred thousand datagrams a second to loopback (the kernel
// delivers each on the sending core), fewer on a core it shares: three senders split a rate.
const std::vector<int> kSenderCores = {4, 5, 6};

// Cores as taskset takes them and the figures name them: "2,3".
std::string CoreList(std::span<const int> cores) {
  std::string list;
  for (int core : cores) list += (list.empty() ? "" : ",") + std::to_string(core);
  return list;
}
std::string ReceiverCoreList() { return CoreList(kReceiverCores); }

// a / b, 0 when either is not a positive figure.
double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; }

// Up to well above what either side keeps, so that the highest lossless rate is measured, not
// the top of the scale.
const int kRates[] = {1000,   1500,   2000,   3000,   4000,   6000,   8000,   12000,
                      16000,  24000,  32000,  48000,  64000,  96000,  128000, 160000,
                      192000, 224000, 256000, 288000, 320000, 384000, 448000, 512000};
// A burst: 10,000 traps within 50 ms, far above any sustained rate, at a rate the senders reach,
// so that every receiver gets the same one (as fast as possible, it came at 150-670k/s by the
// machine's load).
constexpr int kBurst = 10000;
constexpr int kBurstRate = 200000;
constexpr double kSustainSeconds = 6;
constexpr int kSustainWindow = 1000;
// Against a server the receiver stores runs of up to 1024 traps in one statement. A window no
// larger than one run lets it store only what was sent before its last commit became visible,
// and the server waits idle between runs: the window holds a few runs, well within the 10000
// the action queue keeps, so the next run waits while one is stored.
constexpr int kServerRun = static_cast<int>(cvd::receiver::kServerTrapRunLimit);
constexpr int kServerSustainWindow = 4 * kServerRun;
static_assert(kServerSustainWindow < static_cast<int>(cvd::receiver::kActionQueueBound));
constexpr double kStormSeconds = 6;
// The open-loop sustained rate: held this long, tried at this many steps at most.
constexpr double kHoldSeconds = 60;
constexpr int kHoldTries = 3;
constexpr int kFloorRows = 200000;
// The receiver's log, kept whole for the run (the default of 4 KB moves it to its backup every
// 5 s, and a storm's log growth then read as a negative count).
constexpr int kLogSizeKb = 1024 * 1024;
// Enough socket buffer for a peer given as much memory as our receiver's queues hold.
constexpr long kPeerBufferCap = 64L * 1024 * 1024;

struct Step {
  int rate = 0;         // asked
  double sentRate = 0;  // actually sent
  int sent = 0;
  std::int64_t kept = 0;
  std::int64_t kernelDrops = 0;
  double cpuSeconds = 0;
  double fraction() const { return sent ? double(kept) / sent : 0; }
  std::int64_t lost() const { return std::max<std::int64_t>(0, sent - kept); }
  bool lossless() const { return fraction() > 0.999; }  // less than 0.1% lost
  // The sender kept up with the rate asked (within 3%); a burst (rate 0) always does.
  bool reached() const { return rate == 0 || sentRate >= 0.97 * rate; }
  std::int64_t ownDrops() const { return std::max<std::int64_t>(0, sent - kept - kernelDrops); }
  double cpuMicrosPerTrap() const { return kept ? cpuSeconds * 1e6 / kept : 0; }
};

// Waits until the sink has stored `target` more than `before`, or has stopped storing with
// nothing left unread in its socket (a receiver that is slow to start reading, or descheduled
// with traps waiting, has lost none of them yet).
std::int64_t Drain(const Sink& sink, std::int64_t before, std::int64_t target) {
  std::int64_t last = -1;
  auto lastChange = Clock::now();
  auto deadline = Clock::now() + std::chrono::seconds(180);
  while (Clock::now() < deadline) {
    std::int64_t now = sink.stored() - before;
    if (now >= target) break;
    if (now != last) {
      last = now;
      lastChange = Clock::now();
    } else if (Clock::now() - lastChange > std::chrono::seconds(3) &&
               KernelQueuedBytes(sink.port) == 0) {
      // Nothing more for a while: the rest was lost (a loaded machine can pause a receiver
      // for a second or more, so the wait is generous).
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return sink.stored() - before;
}

Step Run(const Sink& sink, const std::string& datagram, int count, int rate) {
  Step step;
  step.rate = rate;
  const std::int64_t before = sink.stored();
  const std::int64_t dropsBefore = KernelDrops(sink.port);
  const double cpuBefore = CpuSeconds(sink.pid);
  const Sent sent = SendOpenLoop(datagram, sink.port, count, rate, kSenderCores);
  step.sent = sent.count;
  step.sentRate = sent.rate();
  step.kept = Drain(sink, before, step.sent);
  step.kernelDrops = KernelDrops(sink.port) - dropsBefore;
  step.cpuSeconds = CpuSeconds(sink.pid) - cpuBefore;
  return step;
}

// The lossless step: the highest step below which every step, itself included, lost less
// than 0.1% (a lossless step above a lossy one does not count); null when the first was lossy.
const Step* LosslessStep(const std::vector<Step>& steps) {
  const Step* best = nullptr;
  for (const Step& step : steps) {
    if (!step.reached() || !step.lossless()) break;
    best = &step;
  }
  return best;
}

// A sink's lossless rate, as actually sent, for the figures: "at least" when no step above it
// was reached by the sender, which leaves the sink's own limit unmeasured.
struct Lossless {
  double rate = 0;
  bool senderLimited = false;
};

Lossless LosslessRate(const std::vector<Step>& steps) {
  const Step* step = LosslessStep(steps);
  if (step == nullptr) return {};
  const Step* next = step + 1;
  return {step->sentRate, next == steps.data() + steps.size() || !next->reached()};
}

std::string LosslessText(const Lossless& lossless) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%.0f/s", lossless.senderLimited ? ">=" : "", lossless.rate);
  return text;
}

// ours / peer of two such rates: a lower bound when ours is one, none when the peer's is (its
// limit was not measured, so no ratio follows from it).
std::string LosslessRatioText(const Lossless& ours, const Lossless& peer) {
  if (ours.rate <= 0 || peer.rate <= 0) return "-";
  if (peer.senderLimited) return "- (its limit not reached)";
  return StringPrintf("%s%.2f", ours.senderLimited ? ">=" : "", ours.rate / peer.rate);
}

// Runs the rate steps on each sink in turn at every rate, so that a busy moment weighs on all
// alike; a sink that kept less than half at two rates in a row sits out the higher ones, and
// every sink stops at the first step the sender could not send at its rate.
std::vector<std::vector<Step>> RateSteps(const std::vector<const Sink*>& sinks,
                                         const std::string& datagram, double stepSeconds) {
  std::vector<std::vector<Step>> steps(sinks.size());
  std::vector<int> poor(sinks.size(), 0);
  std::printf("%9s", "rate/s");
  for (const Sink* sink : sinks)
    std::printf(" | %-10s %8s %7s %8s %8s %6s", sink->name.c_str(), "sent/s", "kept", "kernel",
                "process", "us/trap");
  std::printf("\n");
  for (int rate : kRates) {
    if (std::all_of(poor.begin(), poor.end(), [](int p) { return p >= 2; })) break;
    std::printf("%9d", rate);
    double senderShort = 0;
    std::string reruns;
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      if (poor[i] >= 2) {
        std::printf(" | %-10s %8s %7s %8s %8s %6s", "", "-", "-", "-", "-", "-");
        continue;
      }
      Step step = Run(*sinks[i], datagram, static_cast<int>(rate * stepSeconds), rate);
      // On a loaded machine a sender is sometimes descheduled for part of a step: once more
      // before that ends the steps.
      if (!step.reached()) {
        reruns += StringPrintf("  (%s: the sender sent only %.0f/s, the step was run again)\n",
                               sinks[i]->name.c_str(), step.sentRate);
        step = Run(*sinks[i], datagram, static_cast<int>(rate * stepSeconds), rate);
      }
      std::printf(" | %-10s %8.0f %6.2f%% %8lld %8lld %6.1f", "", step.sentRate,
                  100 * step.fraction(), static_cast<long long>(step.kernelDrops),
                  static_cast<long long>(step.ownDrops()), step.cpuMicrosPerTrap());
      steps[i].push_back(step);
      poor[i] = step.fraction() < 0.5 ? poor[i] + 1 : 0;
      if (!step.reached()) senderShort = step.sentRate;
    }
    std::printf("\n%s", reruns.c_str());
    if (senderShort > 0) {
      std::printf("the sender sent only %.0f/s of the %d/s asked: no higher steps\n", senderShort,
                  rate);
      break;
    }
  }
  return steps;
}

// The highest open-loop rate a sink holds for kHoldSeconds losing less than 0.1%: the rate of
// its lossless step first, then each lower step, at most kHoldTries runs; `before` runs ahead
// of each (ours empties its table).
struct Held {
  std::optional<Step> step;  // the run that held, if one did
  int lowestTried = 0;
  double rate() const { return step ? step->sentRate : 0; }
  // The rate, and what the held step lost all the same (under 0.1%).
  std::string text() const {
    if (step)
      return StringPrintf("%.0f/s (lost %lld of %d)", step->sentRate,
                          static_cast<long long>(step->lost()), step->sent);
    return lowestTried > 0 ? StringPrintf("<%d/s", lowestTried) : std::string("-");
  }
};

Held HeldRate(const Sink& sink, const std::string& datagram, int lossless,
              const std::function<void()>& before) {
  Held held;
  int tries = 0;
  for (auto rate = std::rbegin(kRates); rate != std::rend(kRates) && tries < kHoldTries; ++rate) {
    if (*rate > lossless) continue;
    ++tries;
    if (before) before();
    Step step = Run(sink, datagram, static_cast<int>(*rate * kHoldSeconds), *rate);
    held.lowestTried = *rate;
    std::printf(
        "  %-10s %6d/s for %.0f s: sent %.0f/s, kept %.3f%%, lost %lld of %d (kernel drops "
        "%lld, process %lld); %s\n",
        sink.name.c_str(), *rate, kHoldSeconds, step.sentRate, 100 * step.fraction(),
        static_cast<long long>(step.lost()), step.sent, static_cast<long long>(step.kernelDrops),
        static_cast<long long>(step.ownDrops()), MachineLoad().c_str());
    if (step.reached() && step.lossless()) {
      held.step = step;
      break;
    }
  }
  return held;
}

// a / b as a figure, "-" when either is missing.
std::string RatioText(double a, double b) {
  return a > 0 && b > 0 ? StringPrintf("%.2f", a / b) : std::string("-");
}

struct Scenario {
  const char* title;
  bool ruleAndStore;  // one alert rule, and the base modules' compiled store to name traps
};

std::int64_t LogLines(const fs::path& log) {
  return static_cast<std::int64_t>(cvd::testing::FinishedLines(log).size());
}

// Lines per second, or why there is no figure (a negative rate: not measured).
std::string LogGrowthText(double linesPerSecond) {
  return linesPerSecond >= 0 ? StringPrintf("%.1f lines/s", linesPerSecond)
                             : std::string("(not measured: the log shrank)");
}

// The EventTrap row our receiver stored last, as the floors' row.
// Deletes every EventTrap row but the newest (the count of stored traps is the highest
// sequence number) and says how many went.
void EmptyTrapTable(cvd::db::Connection& events, std::int64_t rows) {
  const auto start = Clock::now();
  events.execute(
      "DELETE FROM EventTrap WHERE SequenceNumber < (SELECT MAX(SequenceNumber) FROM EventTrap)");
  // The delete's pages wait in the write-ahead log; the receiver's next commit would copy
  // them back (SQLite checkpoints in the connection that commits), paying for our delete.
  events.query("PRAGMA wal_checkpoint(TRUNCATE)");
  std::printf("(table emptied: %lld rows deleted in %.1f s)\n", static_cast<long long>(rows),
              std::chrono::duration<double>(Clock::now() - start).count());
}

std::optional<EventTrapRow> LastRow(cvd::db::Connection& events) {
  auto row = events.queryOne(
      "SELECT EnterpriseOid, GenericTrap, SpecificTrap, EventTime, Community, Source, "
      "TrapTimeTicks, VarCount, EventDescription FROM EventTrap ORDER BY SequenceNumber DESC");
  if (!row) return std::nullopt;
  return EventTrapRow{row->text(0),
                      static_cast<std::int32_t>(row->int64(1)),
                      static_cast<std::int32_t>(row->int64(2)),
                      static_cast<std::int32_t>(row->int64(3)),
                      row->text(4),
                      row->text(5),
                      row->int64(6),
                      static_cast<std::int32_t>(row->int64(7)),
                      row->text(8)};
}

// Raises the kernel's cap on socket receive buffers for the life of the object, so that a
// peer can be given as much buffer memory as our receiver holds. The cap belongs to the whole
// machine and is written only from the first network namespace: the object keeps a handle
// of the namespace it was made in and writes the old cap back from there.
class RmemMax {
 public:
  explicit RmemMax(long wanted) {
    std::ifstream("/proc/sys/net/core/rmem_max") >> old_;
    home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    ok_ =
        wanted <= old_ || static_cast<bool>(std::ofstream("/proc/sys/net/core/rmem_max") << wanted);
    raised_ = ok_ && wanted > old_;
  }
  ~RmemMax() {
    if (raised_ && home_ >= 0 && setns(home_, CLONE_NEWNET) == 0)
      std::ofstream("/proc/sys/net/core/rmem_max") << old_;
    if (home_ >= 0) close(home_);
  }
  RmemMax(const RmemMax&) = delete;
  RmemMax& operator=(const RmemMax&) = delete;
  bool ok() const { return ok_; }

 private:
  long old_ = 0;
  int home_ = -1;
  bool ok_ = false;
  bool raised_ = false;
};

// Our receiver in its own process, storing into the data source `dataSource`; null (with the
// reason on stderr) when it did not start.
std::unique_ptr<cvd::testing::BackgroundProgram> StartOurs(const std::string& driver,
                                                           const fs::path& install,
                                                           const std::string& dataSource) {
  std::ofstream(install / "trapsink.ini")
      << "[TrapSink]\ntraps_port = " << kOurPort << "\ndbname = " << dataSource
      << "\ndebug = 1\nqww = 1\nkxw = 1\nlogsize = " << kLogSizeKb << "\n[End]\n";
  auto ours = std::make_unique<cvd::testing::BackgroundProgram>(
      std::vector<std::string>{"/usr/bin/taskset", "-c", ReceiverCoreList(), driver,
                               install.string()},
      install / "stdout.txt");
  const fs::path log = install / "trapsinklog.txt";
  if (!cvd::testing::WaitUntil(
          [&] {
            std::string text = cvd::testing::FileText(log);
            return text.find("Listening for traps.") != std::string::npos &&
                   text.find("DB Action Thread connected to the database.") != std::string::npos;
          },
          std::chrono::seconds(60))) {
    std::fprintf(stderr, "trap_rate_bench: the receiver did not start:\n%s\n",
                 cvd::testing::FileText(log).c_str());
    return nullptr;
  }
  return ours;
}

// Store rates into PostgreSQL databases of the server of this run, each of the same rows.
struct PostgresRates {
  double ours = 0;         // the receiver, closed loop
  double insertAlone = 0;  // its insert statements without it
  double copy = 0;         // psql's COPY
};

// Keeps the PostgreSQL server of the run off the receiver's and the sender's cores while it
// lives, where the server runs on this machine and may be moved: its backends, scheduled
// beside the receiver's threads, took their time and moved the receiver's figure by a third
// between runs. The backends made meanwhile inherit the place of the server's main process.
class ServerOffOurCores {
 public:
  explicit ServerOffOurCores(cvd::db::Connection& connection) {
    const auto backend = connection.queryOne("SELECT pg_backend_pid()")->int64(0);
    server_ = static_cast<pid_t>(StatusNumber(static_cast<pid_t>(backend), "PPid:"));
    if (server_ <= 1 || sched_getaffinity(server_, sizeof old_, &old_) != 0) {
      server_ = 0;
      return;
    }
    cpu_set_t away = old_;
    for (int core : kReceiverCores) CPU_CLR(core, &away);
    for (int core : kSenderCores) CPU_CLR(core, &away);
    if (CPU_COUNT(&away) == 0 || sched_setaffinity(server_, sizeof away, &away) != 0) server_ = 0;
  }
  ~ServerOffOurCores() {
    if (server_ > 0) sched_setaffinity(server_, sizeof old_, &old_);
  }
  ServerOffOurCores(const ServerOffOurCores&) = delete;
  ServerOffOurCores& operator=(const ServerOffOurCores&) = delete;
  bool moved() const { return server_ > 0; }

 private:
  pid_t server_ = 0;
  cpu_set_t old_{};
};

// Measures and prints the PostgreSQL rates; nothing when there is no server.
std::optional<PostgresRates> PostgresPart(const std::string& driver, const fs::path& dir,
                                          const std::string& datagram, const EventTrapRow& row,
                                          int copyRows) {
  auto server = cvd::db::testing::TestPostgresServer();
  if (!server) {
    std::printf("\nPostgreSQL: skipped, CVD_TEST_PGHOST names no server\n");
    return std::nullopt;
  }
  PostgresRates rates;
  std::optional<ServerOffOurCores> place;
  {
    cvd::db::testing::TestDataSource source(cvd::db::Engine::PostgreSQL,
                                            cvd::db::schema::EventDatabase(), "cvdpg");
    auto events = source.connect();
    place.emplace(*events);  // before the receiver's backend is made
    const fs::path install = dir / "install-pg";
    fs::create_directories(install);
    auto ours = StartOurs(driver, install, source.name());
    if (!ours) return std::nullopt;
    auto stored = [&] {
      return events->queryOne("SELECT COALESCE(MAX(SequenceNumber), 0) FROM EventTrap")->int64(0);
    };
    rates.ours = SustainedRate(datagram, kOurPort, stored, kSustainSeconds, kServerSustainWindow);
  }
  {
    cvd::db::testing::TestDataSource source(cvd::db::Engine::PostgreSQL,
                                            cvd::db::schema::EventDatabase(), "cvdpgalone");
    rates.insertAlone = ReceiverInsertFloor(*source.connect(), row, copyRows, kServerRun);
  }
  {
    cvd::db::testing::TestDataSource source(cvd::db::Engine::PostgreSQL,
                                            cvd::db::schema::EventDatabase(), "cvdpgcopy");
    const std::string database = source.connect()->queryOne("SELECT current_database()")->text(0);
    rates.copy = PsqlCopyFloor(server->host, server->port, server->user, database, source.folder(),
                               row, copyRows);
  }
  std::printf(
      "\nPostgreSQL (%s, %s): sustained (closed loop, at most %d traps ahead) ours %.0f/s; the "
      "receiver's insert alone (runs of %d rows) %.0f/s; psql COPY of %d rows %.0f/s\n",
      server->host.c_str(), place->moved() ? "server kept off our cores" : "server where it runs",
      kServerSustainWindow, rates.ours, kServerRun, rates.insertAlone, copyRows, rates.copy);
  return rates;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: trap_rate_bench <trap_sink_driver> <snmptrapd> [seconds per step]\n");
    return 2;
  }
  const std::string driver = argv[1], snmptrapd = argv[2];
  const double stepSeconds = argc > 3 ? std::atof(argv[3]) : 3.0;
  const bool storeOnly = argc > 4 && std::string(argv[4]) == "store";
  if (!fs::exists(snmptrapd)) {
    std::printf("trap_rate_bench: skipped, %s is not installed (package snmptrapd)\n",
                snmptrapd.c_str());
    return 0;
  }
  // The cap is the whole machine's and cannot be raised from inside a network namespace.
  RmemMax cap(kPeerBufferCap);
  std::string why = cvd::testing::EnterPrivateNetworkNamespace();
  if (!why.empty()) {
    std::printf("trap_rate_bench: skipped, %s\n", why.c_str());
    return 0;
  }
  if (fs::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);  // everything on tmpfs
  PinSelf(kSenderCores.front());

  cvd::testing::TempDir dir;
  cvd::db::testing::TestDataSource source(cvd::db::Engine::SQLite);
  cvd::testing::ScopedEnv root("CVD_ROOT", (dir / "root").string());
  auto events = source.connect();

  const std::string cores = ReceiverCoreList();
  // The peers: snmptrapd as a user runs it, the same with TCP wrappers' check answered by a
  // preloaded stub, and the first writing the full trap text.
  Peer shortPeer = StartPeer(dir / "snmptrapd-short", snmptrapd, cores, "snmptrapd", kShortPeerPort,
                             "TRAP %a\n", {}, kReceiveBuffer);
  Peer unwrappedPeer =
      StartPeer(dir / "snmptrapd-unwrapped", snmptrapd, cores, "no wrap", kUnwrappedPeerPort,
                "TRAP %a\n", {}, kReceiveBuffer, {}, HOSTS_ACCESS_STUB);
  Peer fullPeer = StartPeer(dir / "snmptrapd-full", snmptrapd, cores, "full text", kFullPeerPort,
                            "TRAP %a %N %w %q %P %v\n", {"-On"}, kReceiveBuffer);
  const std::vector<const Peer*> peers = {&shortPeer, &unwrappedPeer, &fullPeer};

  WaitForPort(kShortPeerPort);
  WaitForPort(kUnwrappedPeerPort);
  WaitForPort(kFullPeerPort);
  const std::string twoBindings = CaptureTrap(2, kCapturePort);
  const std::string tenBindings = CaptureTrap(10, kCapturePort);
  if (twoBindings.empty() || tenBindings.empty()) {
    std::fprintf(stderr, "trap_rate_bench: could not capture a trap from snmptrap\n");
    return 1;
  }
  std::printf(
      "Trap path: our receiver (SQLite on tmpfs) against snmptrapd (file on tmpfs;\n"
      "doNotRetainNotificationLogs yes, no name lookups, no MIBs; 'snmptrapd' writes \"TRAP "
      "%%a\" as Debian ships it; 'no wrap' is the same with TCP wrappers' per-trap check "
      "(hosts_ctl) answered by a preloaded stub; 'full text' writes -On \"TRAP %%a %%N %%w %%q "
      "%%P %%v\")\n");
  std::printf(
      "receivers on cores %s, senders on cores %s, SO_RCVBUF %d asked (kernel doubles it), "
      "%.1f s per rate step\n",
      ReceiverCoreList().c_str(), CoreList(kSenderCores).c_str(), kReceiveBuffer, stepSeconds);
  std::printf(
      "drops: 'kernel' = the socket's drops in /proc/net/udp; 'process' = sent - kept - "
      "kernel, lost inside the receiver\n");
  std::printf("machine %s at the start\n", MachineLoad().c_str());
  // What snmptrapd does per trap besides its work, which its figures below include, and that
  // the stub takes it away.
  const auto syscalls = CountPeerSyscalls(dir / "snmptrapd-strace", snmptrapd, cores,
                                          kShortPeerPort + 20, twoBindings);
  const auto unwrappedSyscalls = CountPeerSyscalls(dir / "snmptrapd-unwrapped-strace", snmptrapd,
                                                   cores, kShortPeerPort + 21, twoBindings,
                                                   HOSTS_ACCESS_STUB);
  const std::string peerNote =
      syscalls && unwrappedSyscalls
          ? StringPrintf(
                "  (snmptrapd, as Debian builds it, checks TCP wrappers' /etc/hosts.allow and "
                "/etc/hosts.deny for every trap, and no option turns that off: %.1f of its %.1f "
                "system calls a trap; with the check stubbed ('no wrap') %.1f of %.1f; counted "
                "with strace in this run)\n",
                syscalls->wrapperFiles, syscalls->perTrap, unwrappedSyscalls->wrapperFiles,
                unwrappedSyscalls->perTrap)
          : std::string(
                "  (snmptrapd, as Debian builds it, checks TCP wrappers' /etc/hosts.allow and "
                "/etc/hosts.deny for every trap, and no option turns that off; strace is not "
                "installed to count its cost here)\n");
  std::printf("%s", peerNote.c_str());

  const Scenario scenarios[] = {{"no rules, no viewers", false},
                                {"one alert rule, compiled MIB store", true}};
  // Each sink's highest rate under 0.1% lost: ours first, then the peers in their order.
  std::vector<std::pair<std::string, std::vector<Lossless>>> lossless;
  // The rate asked at each sink's step of the 2-binding trap, where holding starts.
  std::vector<int> holdStarts(1 + peers.size(), 0);
  std::vector<Held> helds;
  double sustained = 0, sustainedTen = 0, held = 0, stormRate = 0, stormLogLinesPerSecond = -1;
  std::optional<EventTrapRow> floorRow;
  bool failed = false;
  for (const Scenario& scenario : scenarios) {
    if (storeOnly && scenario.ruleAndStore) continue;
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
    auto ours = StartOurs(driver, install, source.name());
    if (!ours) return 1;
    const fs::path log = install / "trapsinklog.txt";
    Sink ourSink{"ours", kOurPort,
                 [&] {
                   return events->queryOne("SELECT COALESCE(MAX(SequenceNumber), 0) FROM EventTrap")
                       ->int64(0);
                 },
                 ours->pid()};
    const long startRss = StatusNumber(ours->pid(), "VmRSS:");

    for (const auto& [label, datagram] :
         {std::pair<const char*, const std::string&>{"2 bindings", twoBindings},
          std::pair<const char*, const std::string&>{"10 bindings", tenBindings}}) {
      if (storeOnly) break;
      std::printf("\n[%s; %s; %zu-byte datagram; %s]\n", scenario.title, label, datagram.size(),
                  MachineLoad().c_str());
      // The peers do not depend on the scenario: they run beside the first one only.
      std::vector<const Sink*> sinks = {&ourSink};
      if (!scenario.ruleAndStore)
        for (const Peer* peer : peers) sinks.push_back(&peer->sink);
      auto steps = RateSteps(sinks, datagram, stepSeconds);
      std::vector<Lossless> figures;
      for (const auto& sinkSteps : steps) figures.push_back(LosslessRate(sinkSteps));
      if (scenario.ruleAndStore) {
        for (const auto& [name, earlier] : lossless)
          if (name == std::string("no rules, no viewers; ") + label)
            figures.insert(figures.end(), earlier.begin() + 1, earlier.end());
      } else if (&datagram == &twoBindings) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
          const Step* step = LosslessStep(steps[i]);
          holdStarts[i] = step ? step->rate : 0;
        }
      }
      figures.resize(1 + peers.size());
      lossless.emplace_back(std::string(scenario.title) + "; " + label, figures);
      std::string line = "highest rate under 0.1% lost (every step up to it lost under 0.1%, at "
                         "the rate sent): ours " + LosslessText(figures[0]);
      for (std::size_t i = 0; i < peers.size(); ++i)
        line += StringPrintf(", %s %s (ours / it %s)", peers[i]->sink.name.c_str(),
                             LosslessText(figures[i + 1]).c_str(),
                             LosslessRatioText(figures[0], figures[i + 1]).c_str());
      std::printf("%s; %s\n%s", line.c_str(), MachineLoad().c_str(), peerNote.c_str());
    }

    // Closed loop and storm, with the 2-binding trap, each on a table emptied of what came
    // before (millions of rows after the rate steps), as the floors start on an empty one.
    EmptyTrapTable(*events, ourSink.stored());
    // The receiver's CPU per stored trap beside its rate: on a busy machine the rate swings
    // with the load, what a trap costs much less.
    auto closedLoop = [&](const std::string& datagram, double& microsPerTrap) {
      const double cpuBefore = CpuSeconds(ourSink.pid);
      const std::int64_t storedBefore = ourSink.stored();
      const double rate =
          SustainedRate(datagram, kOurPort, ourSink.stored, kSustainSeconds, kSustainWindow);
      const std::int64_t stored = ourSink.stored() - storedBefore;
      microsPerTrap = stored > 0 ? (CpuSeconds(ourSink.pid) - cpuBefore) * 1e6 / stored : 0;
      return rate;
    };
    double microsPerTrap = 0;
    const double ourSustained = closedLoop(twoBindings, microsPerTrap);
    std::printf("\nsustained (closed loop, at most %d traps ahead): ours %.0f/s (CPU %.2f us/trap)",
                kSustainWindow, ourSustained, microsPerTrap);
    if (!scenario.ruleAndStore) sustained = ourSustained;
    if (!scenario.ruleAndStore && !storeOnly) {
      for (const Peer* peer : peers)
        std::printf(", %s %.0f/s", peer->sink.name.c_str(),
                    SustainedRate(twoBindings, peer->sink.port, peer->sink.stored, kSustainSeconds,
                                  kSustainWindow));
    }
    std::printf("; %s\n", MachineLoad().c_str());
    if (!scenario.ruleAndStore) {
      floorRow = LastRow(*events);
      // The 10-binding trap costs the receiver most per trap, on both of its threads.
      EmptyTrapTable(*events, ourSink.stored());
      sustainedTen = closedLoop(tenBindings, microsPerTrap);
      std::printf(
          "sustained (closed loop, at most %d traps ahead), 10 bindings: ours %.0f/s (CPU %.2f "
          "us/trap); %s\n",
          kSustainWindow, sustainedTen, microsPerTrap, MachineLoad().c_str());
    }
    if (storeOnly) continue;
    if (!scenario.ruleAndStore) {
      // The closed loop waits on the store and so understates what the receiver keeps up
      // with: the open-loop rate it holds for a minute is the sustained rate.
      std::printf(
          "sustained (open loop, the highest step held for %.0f s losing under 0.1%%, from each "
          "one's highest step under 0.1%% lost down):\n",
          kHoldSeconds);
      helds.push_back(HeldRate(ourSink, twoBindings, holdStarts[0],
                               [&] { EmptyTrapTable(*events, ourSink.stored()); }));
      for (std::size_t i = 0; i < peers.size(); ++i)
        helds.push_back(HeldRate(peers[i]->sink, twoBindings, holdStarts[i + 1], {}));
      held = helds[0].rate();
      std::string line = StringPrintf("sustained (open loop, held %.0f s, under 0.1%% lost): ours %s",
                                      kHoldSeconds, helds[0].text().c_str());
      for (std::size_t i = 0; i < peers.size(); ++i)
        line += StringPrintf(", %s %s (ours / it %s)", peers[i]->sink.name.c_str(),
                             helds[i + 1].text().c_str(),
                             RatioText(held, helds[i + 1].rate()).c_str());
      std::printf("%s; %s\n%s", line.c_str(), MachineLoad().c_str(), peerNote.c_str());
    }
    // A storm at twice the higher of the two sustained rates: an overload either way.
    const double stormBase = std::max(ourSustained, scenario.ruleAndStore ? 0.0 : held);
    if (stormBase > 0) {
      EmptyTrapTable(*events, ourSink.stored());
      const int stormRateSent = static_cast<int>(2 * stormBase);
      const std::int64_t logBefore = LogLines(log);
      const std::int64_t before = ourSink.stored();
      const std::int64_t kernelBefore = KernelDrops(kOurPort);
      const Sent sent =
          SendOpenLoop(twoBindings, kOurPort, static_cast<int>(stormRateSent * kStormSeconds),
                       stormRateSent, kSenderCores);
      const std::int64_t storedWhileSending = ourSink.stored() - before;
      const std::int64_t kept = Drain(ourSink, before, sent.count);
      const double rate = storedWhileSending / sent.seconds;
      // The receiver never rotates this log (StartOurs gives it room): a log that shrank all
      // the same leaves the growth unmeasured rather than negative.
      const std::int64_t logAfter = LogLines(log);
      const double logPerSecond = logAfter >= logBefore ? (logAfter - logBefore) / sent.seconds : -1;
      std::printf(
          "storm at %d/s (sent %.0f/s) for %.1f s: stored %.0f/s while it lasted (%.2f of the "
          "closed loop), kept %lld of %d (kernel drops %lld), log grew %s; %s\n",
          stormRateSent, sent.rate(), sent.seconds, rate, Ratio(rate, ourSustained),
          static_cast<long long>(kept), sent.count,
          static_cast<long long>(KernelDrops(kOurPort) - kernelBefore),
          LogGrowthText(logPerSecond).c_str(), MachineLoad().c_str());
      if (!scenario.ruleAndStore) {
        stormRate = rate;
        stormLogLinesPerSecond = logPerSecond;
      }
    }

    Step ourBurst = Run(ourSink, twoBindings, kBurst, kBurstRate);
    std::printf(
        "burst of %d traps at %d/s (sent at %.0f/s): ours stored %lld (kernel drops %lld)\n",
        kBurst, kBurstRate, ourBurst.sentRate, static_cast<long long>(ourBurst.kept),
        static_cast<long long>(ourBurst.kernelDrops));
    std::printf("receiver memory: %ld KiB resident after start, peak %ld KiB over all storms\n",
                startRss, StatusNumber(ours->pid(), "VmHWM:"));
    if (ourBurst.kept != kBurst) failed = true;
    if (ours->exited()) {
      std::fprintf(stderr, "trap_rate_bench: the receiver ended during the run\n");
      return 1;
    }
  }

  // The burst again against a peer given the buffer memory our receiver holds: its socket
  // buffer plus the kernel's charge for every datagram our two queues can hold.
  if (!storeOnly) {
    const long charge = KernelChargePerDatagram(twoBindings, kChargePort);
    const long queued =
        static_cast<long>(cvd::snmp::kDatagramQueueBound + cvd::receiver::kActionQueueBound);
    const long equal = kReceiveBuffer + queued * charge / 2;  // the kernel doubles what is asked
    Peer bigPeer = StartPeer(dir / "snmptrapd-big", snmptrapd, cores, "snmptrapd",
                             kShortPeerPort + 10, "TRAP %a\n", {}, equal);
    cvd::testing::WaitUntil(
        [&] {
          return KernelDrops(kShortPeerPort + 10) >= 0 &&
                 fs::exists(dir / "snmptrapd-big" / "traps.txt");
        },
        std::chrono::seconds(5));
    Step burst = Run(bigPeer.sink, twoBindings, kBurst, kBurstRate);
    std::printf(
        "\nburst of %d traps at %d/s (sent at %.0f/s), snmptrapd with SO_RCVBUF %ld asked (ours + "
        "%ld queued datagrams x %ld bytes)%s: wrote %lld (kernel drops %lld), peak %ld KiB\n",
        kBurst, kBurstRate, burst.sentRate, equal, queued, charge,
        cap.ok() && 2 * equal <= kPeerBufferCap ? "" : " [rmem_max too small: not equal]",
        static_cast<long long>(burst.kept), static_cast<long long>(burst.kernelDrops),
        StatusNumber(bigPeer.program->pid(), "VmHWM:"));
  }

  // The floors, each on a fresh database of the same schema.
  double sqliteFloor = -1, sqliteRowFloor = -1, odbcFloor = -1;
  if (floorRow) {
    auto sqlite = [&](const char* name, int rowsPerStatement) {
      cvd::db::testing::TestDataSource fresh(cvd::db::Engine::SQLite,
                                             cvd::db::schema::EventDatabase(), name);
      return SqliteFloor(fresh.folder() / (std::string(name) + ".db"), *floorRow, kFloorRows,
                         rowsPerStatement);
    };
    sqliteFloor = sqlite("floorsqlite", kRowsPerTransaction);
    sqliteRowFloor = sqlite("floorsqliterow", 1);
    cvd::db::testing::TestDataSource forOdbc(cvd::db::Engine::SQLite,
                                             cvd::db::schema::EventDatabase(), "floorodbc");
    odbcFloor = OdbcFloor("floorodbc", *floorRow, kFloorRows);
  }
  std::printf(
      "\nfloors (%d EventTrap rows, prepared once, %d per transaction): sqlite3 %.0f/s with %d "
      "rows per statement (as the receiver writes a run), %.0f/s with one row per statement; "
      "through ODBC %.0f/s with one row per statement; %s\n",
      kFloorRows, kRowsPerTransaction, sqliteFloor, kRowsPerTransaction, sqliteRowFloor,
      odbcFloor, MachineLoad().c_str());
  std::optional<PostgresRates> postgres;
  if (floorRow) postgres = PostgresPart(driver, dir.path(), twoBindings, *floorRow, kFloorRows);

  std::printf("\nGoals (%s):\n", MachineLoad().c_str());
  for (const auto& [name, figures] : lossless) {
    std::printf(
        "  highest rate under 0.1%% lost [%s]: ours / snmptrapd as Debian ships it %s (goal: "
        "at least 3); ours / snmptrapd without its TCP-wrappers check %s (no goal)\n",
        name.c_str(), LosslessRatioText(figures[0], figures[1]).c_str(),
        LosslessRatioText(figures[0], figures[2]).c_str());
  }
  if (!lossless.empty()) std::printf("%s", peerNote.c_str());
  if (!helds.empty()) {
    std::printf(
        "  sustained open loop held %.0f s under 0.1%% lost: ours %s; ours / snmptrapd as Debian "
        "ships it %s, ours / snmptrapd without its TCP-wrappers check %s\n",
        kHoldSeconds, helds[0].text().c_str(), RatioText(held, helds[1].rate()).c_str(),
        RatioText(held, helds[2].rate()).c_str());
  }
  std::printf(
      "  sustained ours / sqlite3 floor of %d rows per statement: open loop held %.0f s %s, "
      "closed loop %s (goal: at least 0.5)\n",
      kRowsPerTransaction, kHoldSeconds, RatioText(held, sqliteFloor).c_str(),
      RatioText(sustained, sqliteFloor).c_str());
  std::printf(
      "    (against the floor of one row per statement: open loop %s, closed loop %s; 10 "
      "bindings, closed loop: %s of the %d-row floor of 2-binding rows)\n",
      RatioText(held, sqliteRowFloor).c_str(), RatioText(sustained, sqliteRowFloor).c_str(),
      RatioText(sustainedTen, sqliteFloor).c_str(), kRowsPerTransaction);
  if (postgres) {
    std::printf("  sustained ours into PostgreSQL / psql COPY: %.2f (goal: at least 0.5)\n",
                Ratio(postgres->ours, postgres->copy));
    std::printf(
        "    (the receiver's insert alone / psql COPY: %.2f; ours / the insert alone: %.2f)\n",
        Ratio(postgres->insertAlone, postgres->copy), Ratio(postgres->ours, postgres->insertAlone));
  }
  if (!storeOnly) {
    std::printf(
        "  storm stored rate / sustained (closed loop): %.2f (goal: at least 0.9); log grew %s "
        "(goal: a few lines/s)\n",
        Ratio(stormRate, sustained), LogGrowthText(stormLogLinesPerSecond).c_str());
  }
  std::printf("machine %s at the end\n", MachineLoad().c_str());
  return failed ? 1 : 0;
}
