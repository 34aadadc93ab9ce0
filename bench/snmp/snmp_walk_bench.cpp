// Walk of one large table of a local snmpd: SnmpSession::WalkTable (SNMPv2c) against
// net-snmp's snmpbulkwalk asking for the same number of repetitions, in the same run. The
// table is nsExtendConfigTable of an snmpd given a few thousand `extend` lines; its
// nsExtendArgs column is walked. snmpbulkwalk pays a process start and its library's set-up
// that WalkTable does not: a one-row walk timed beside each round is taken off its time.
// Prints the wall times and their ratio; fails when the two do not see the same number of
// rows. Traffic stays on 127.0.0.1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/machine_load.h"
#include "snmp/snmp_session.h"
#include "snmp/tests/snmpd_agent.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using cvd::snmp::SnmpSession;
using cvd::snmp::SnmpTable;

constexpr int kRows = 3000;
constexpr int kRounds = 5;
// WalkTable asks for 50 cells per request; with one column that is 50 repetitions.
constexpr int kRepetitions = 50;
const char kColumn[] = "1.3.6.1.4.1.8072.1.3.2.2.1.3";
// sysUpTime: a subtree of one object, so a walk of it is little more than the program's start.
const char kOneRow[] = "1.3.6.1.2.1.1.3";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  cvd::testing::TempDir dir;
  std::string config;
  for (int row = 1; row <= kRows; ++row) {
    config += "extend row" + std::to_string(row) + " /bin/echo " + std::to_string(row) + "\n";
  }
  cvd::snmp::testing::Snmpd agent(dir.path(), config);
  cvd::snmp::SnmpIpAddress loopback;
  cvd::snmp::ParseIpv4Text("127.0.0.1", loopback);

  SnmpSession session;
  session.OpenSessionPort(0, 2000, 3);
  session.StartReceiveThread();

  Clock::duration ours{}, theirs{}, theirStart{};
  int ourRows = 0;
  int theirRows = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    SnmpTable table;
    int result = session.WalkTable(table, cvd::snmp::kSnmpVersion2c, "public", loopback,
                                   agent.port(), {kColumn});
    ours += Clock::now() - start;
    if (result != 0) {
      std::printf("WalkTable ended with %d\n", result);
      return 1;
    }
    ourRows = table.rows;

    auto bulkwalk = [&](const char* oid) {
      return cvd::testing::RunProgram(
          "/usr/bin/snmpbulkwalk",
          {"-v2c", "-c", "public", "-On", "-m", "", "-M", "/nonexistent",
           "-Cr" + std::to_string(kRepetitions), agent.target(), oid},
          {{"MIBS", ""},
           {"SNMPCONFPATH", dir.path().string()},
           {"SNMP_PERSISTENT_DIR", dir.path().string()}});
    };
    start = Clock::now();
    auto oneRow = bulkwalk(kOneRow);
    theirStart += Clock::now() - start;
    if (oneRow.exitCode != 0) {
      std::printf("snmpbulkwalk of one row failed: %s\n", oneRow.err.c_str());
      return 1;
    }
    start = Clock::now();
    auto walk = bulkwalk(kColumn);
    theirs += Clock::now() - start;
    theirRows = static_cast<int>(std::count(walk.out.begin(), walk.out.end(), '\n'));
    if (walk.exitCode != 0) {
      std::printf("snmpbulkwalk failed: %s\n", walk.err.c_str());
      return 1;
    }
  }

  std::printf("table walk of %d rows, %d rounds, max-repetitions %d\n", ourRows, kRounds,
              kRepetitions);
  std::printf("  WalkTable (v2c):  %.3f s\n", Seconds(ours));
  const double theirNet = Seconds(theirs) - Seconds(theirStart);
  std::printf("  snmpbulkwalk:     %.3f s, of which %.3f s its start (one-row walks)\n",
              Seconds(theirs), Seconds(theirStart));
  std::printf("  ratio WalkTable / snmpbulkwalk without its start: %.2f (goal: at most 1)\n",
              theirNet > 0 ? Seconds(ours) / theirNet : 0.0);
  std::printf("machine %s\n", cvd::bench::MachineLoad().c_str());
  if (ourRows != kRows || theirRows != kRows) {
    std::printf("rows differ: WalkTable %d, snmpbulkwalk %d, configured %d\n", ourRows, theirRows,
                kRows);
    return 1;
  }
  return 0;
}
