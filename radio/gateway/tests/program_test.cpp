// The program ZarnBrivoltPDC: exit codes, the single-instance lock, and the poll-complete trap
// that net-snmp's snmptrapd receives on this station's port 162.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "radio/gateway/instance_lock.h"
#include "radio/gateway/tests/gateway_fixture.h"
#include "testsupport/background_program.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace {

using namespace cvd::radio;
using namespace cvd::radio::testing;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program as installed: a link named ZarnBrivoltPDC in a folder of the test's own, with
// its own machine state (the single-instance lock lives there).
class ProgramFolder {
 public:
  ProgramFolder() {
    std::filesystem::create_symlink(ZARN_BRIVOLT_PDC, program());
    std::filesystem::create_directory(root());
  }
  std::filesystem::path program() const { return dir_.path() / "ZarnBrivoltPDC"; }
  std::filesystem::path root() const { return dir_.path() / "state"; }
  std::filesystem::path logFile() const { return dir_.path() / "ZarnBrivoltPDCLog.txt"; }
  void WriteSettings(const std::string& text) const {
    std::ofstream(dir_.path() / "zarnserver.properties") << text;
  }
  cvd::testing::ProgramResult Run(const std::vector<std::string>& args,
                                  std::map<std::string, std::string> env = {}) const {
    env["CVD_ROOT"] = root().string();
    // The ODBC driver, loaded and unloaded by the driver manager, leaves a little memory
    // behind at exit that the sanitizer build's leak check would count as the program's.
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    return cvd::testing::RunProgram(program().string(), args, env);
  }

 private:
  cvd::testing::TempDir dir_;
};

TEST(BrivoltPdcProgram, StartFailuresAndASecondInstance) {
  ProgramFolder folder;
  auto noGateway = folder.Run({});
  EXPECT_EQ(noGateway.exitCode, 10);
  EXPECT_EQ(noGateway.err, "");

  auto noSettings = folder.Run({"127.0.0.1"});
  EXPECT_EQ(noSettings.exitCode, 3);
  EXPECT_EQ(noSettings.err, "ERROR: Could not open '" + folder.program().parent_path().string() +
                                "/zarnserver.properties' for reading properties.\n");
  EXPECT_FALSE(std::filesystem::exists(folder.logFile()));

  // While another run holds the station's lock, a run ends at once with 8 and writes nothing.
  folder.WriteSettings("DataSource=NoSuchSource\n");
  {
    cvd::testing::ScopedEnv root("CVD_ROOT", folder.root().string());
    InstanceLock running("ZarnBrivoltPDC");
    ASSERT_FALSE(running.heldElsewhere());
    auto second = folder.Run({"127.0.0.1"});
    EXPECT_EQ(second.exitCode, 8);
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_FALSE(std::filesystem::exists(folder.logFile()));
  }
  // Once it ended, the next run goes on (and fails to connect to the unknown data source).
  auto after = folder.Run({"127.0.0.1"}, {{"ODBCINI", folder.root().string() + "/odbc.ini"}});
  EXPECT_EQ(after.exitCode, 4);
  EXPECT_NE(ReadText(folder.logFile()).find("ERROR: Could not connect to Zarn Database."),
            std::string::npos);
}

// snmptrapd on this station's trap port, writing one line per trap:
// "TRAP <version>|<agent>|<transport>|<enterprise>|<generic>|<specific>|<community>|<bindings>".
class TrapReceiver {
 public:
  TrapReceiver() {
    std::ofstream(dir_.path() / "snmptrapd.conf") << "disableAuthorization yes\n";
    const std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + dir_.path().string(),
                                          "PATH=/usr/bin:/bin"};
    program_.emplace(std::vector<std::string>{"/usr/sbin/snmptrapd", "-f", "-Lo", "-C", "-c",
                                              (dir_.path() / "snmptrapd.conf").string(), "-n",
                                              "-On", "-m", "", "-M", "/nonexistent", "-F",
                                              "TRAP %s|%a|%b|%N|%w|%q|%u|%v\n", "udp:0.0.0.0:162"},
                     dir_.path() / "snmptrapd.log", &env);
    ready_ = WaitFor([this] { return log().find("NET-SNMP version") != std::string::npos; });
  }
  bool ready() const { return ready_; }
  std::string log() const { return ReadText(dir_.path() / "snmptrapd.log"); }
  // The traps received so far (a line snmptrapd is still writing is not one yet).
  std::vector<std::string> traps() const {
    std::vector<std::string> lines;
    for (const std::string& line : cvd::testing::FinishedLines(dir_.path() / "snmptrapd.log"))
      if (line.rfind("TRAP ", 0) == 0) lines.push_back(line.substr(5));
    return lines;
  }
  // Polls up to 10 s.
  static bool WaitFor(const std::function<bool()>& condition) {
    return cvd::testing::WaitUntil(condition, std::chrono::seconds(10));
  }

 private:
  cvd::testing::TempDir dir_;
  std::optional<cvd::testing::BackgroundProgram> program_;
  bool ready_ = false;
};

class BrivoltPdcRun : public GatewayTest {};

TEST_P(BrivoltPdcRun, ASuccessfulRunSendsThePollCompleteTrapAndABadAddressDoesNot) {
  TrapReceiver receiver;
  ASSERT_TRUE(receiver.ready()) << receiver.log();
  StartGateway(ConfigRow(1, 600, 1) + DiagRecord(1, 4, 1, {.rssi = 201}) + ClearsTable(1));
  ProgramFolder folder;
  folder.WriteSettings(
      "DataSource=jdbc:odbc:ZIRez\nPDCLogLevel=3\nPDCSnmpTimeout=300\n"
      "PDCSnmpRetries=1\n");

  auto bad = folder.Run({"10.1.1"}, source().environment());
  EXPECT_EQ(bad.exitCode, 15);
  const std::string badLog = ReadText(folder.logFile());
  EXPECT_NE(badLog.find("ERROR: getMibTableObj: bad IP addr"), std::string::npos) << badLog;
  EXPECT_NE(badLog.find("ERROR: PDC FAILED"), std::string::npos) << badLog;

  auto good = folder.Run({kGateway}, source().environment());
  EXPECT_EQ(good.exitCode, 0) << ReadText(folder.logFile());
  const std::string goodLog = ReadText(folder.logFile());
  // The log holds this run's lines only.
  EXPECT_EQ(goodLog.find("bad IP addr"), std::string::npos);
  EXPECT_NE(goodLog.find("Collecting data from Brivolt : 127.0.0.1"), std::string::npos);
  EXPECT_NE(goodLog.find("PDC SUCCESS"), std::string::npos) << goodLog;
  EXPECT_EQ(PerfStatsRows(),
            std::vector<std::string>{"127.0.0.1:1:4   600 -54.0 0.0 0.0 0.0 0.0 0.0 0.0"});

  ASSERT_TRUE(TrapReceiver::WaitFor([&] { return !receiver.traps().empty(); })) << receiver.log();
  // Only the successful run sent one.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto traps = receiver.traps();
  ASSERT_EQ(traps.size(), 1u) << receiver.log();
  const std::string& trap = traps[0];
  EXPECT_EQ(trap.rfind("0|127.0.0.1|", 0), 0u) << trap;  // SNMPv1, agent = the gateway
  EXPECT_NE(trap.find("|.1.3.6.1.4.1.52173.7.3|6|.7|public|"), std::string::npos) << trap;
  EXPECT_NE(trap.find(".1.3.6.1.4.1.52173.7.2.4.1 = INTEGER: 57"), std::string::npos) << trap;
  EXPECT_NE(trap.find(".1.3.6.1.4.1.52173.7.2.4.2 = INTEGER: -1"), std::string::npos) << trap;
  EXPECT_NE(trap.find(".1.3.6.1.4.1.52173.7.2.4.5 = INTEGER: -1"), std::string::npos) << trap;
  // Sent from the first free port at or above 23100.
  const std::size_t port = trap.find("]:231");
  EXPECT_NE(port, std::string::npos) << trap;
}

CVD_DB_TEST_ON_ALL_ENGINES(BrivoltPdcRun);

}  // namespace
