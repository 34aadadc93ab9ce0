// The Java class and its natives in a real virtual machine: `java -Xcheck:jni` runs
// RadioBindingsCheck against snmpd as the radio, inside a network namespace of the test's own
// (the radio ports are fixed). Any warning of the JNI checks fails the test, as does any
// check of the Java program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radio/api/radio_objects.h"
#include "radio/tests/radio_agent.h"
#include "testsupport/run_program.h"

namespace {

using namespace cvd::radio::testing;
using cvd::testing::ProgramResult;
using cvd::testing::RunProgram;

const std::string E = kEnterprise;

// A radio of family 7 with a small table (its second column lacks row 2) and the objects the
// checks write.
std::string RadioObjects() {
  return E + ".5.2.9.0 string R7 \xC3\xA9\n" + E + ".5.2.1.0 string serial-9\n" + E +
         ".5.2.2.0 integer 3\n" + E + ".5.2.4.0 ipaddress 10.1.2.3\n" + E +
         ".7.2.2.1.0 integer 44\n" + E + ".5.4.1.11.0 string 2.1.0\n" + E +
         ".5.4.1.9.0 string 2.0.9\n" + E + ".5.4.1.10.0 integer 1\n" + E +
         ".5.4.1.8.0 integer 1\n" + E + ".5.3.2.0 ipaddress 0.0.0.0\n" + E +
         ".5.3.3.0 string none\n" + E + ".5.3.5.0 integer 0\n" + E + ".5.3.6.0 integer 0\n" + E +
         ".5.3.7.0 string x\n" + E + ".5.4.1.1.1.3.127.0.0.1.2.195.169 integer 0\n" + E +
         ".9.1.1.1.1 integer 10\n" + E + ".9.1.1.1.2 integer 20\n" + E + ".9.1.1.1.3 integer 30\n" +
         E + ".9.1.1.2.1 string link1\n" + E + ".9.1.1.2.3 string link3\n";
}

// Seven more interfaces beside lo: three veth pairs and a bridge.
void AddInterfaces() {
  for (const char* pair : {"1", "2", "3"}) {
    ProgramResult added =
        RunProgram("/usr/sbin/ip", {"link", "add", std::string("va") + pair, "type", "veth", "peer",
                                    "name", std::string("vb") + pair});
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  ProgramResult bridge = RunProgram("/usr/sbin/ip", {"link", "add", "br0", "type", "bridge"});
  ASSERT_EQ(bridge.exitCode, 0) << bridge.err;
}

// Runs the checks in a JVM started in the C locale, so nothing but the natives' own choice of
// UTF-8 decides how strings cross.
ProgramResult RunChecks(const std::string& mode, const std::string& address) {
  std::map<std::string, std::string> env = {{"LC_ALL", "C"}, {"LANG", "C"}};
  // A silent radio is tried with attempts of 100 ms instead of 3000 (every attempt of every
  // probe waits out its time).
  if (mode == "unreachable") env[cvd::radio::kRadioTimeoutVariable] = "100";
#ifdef JAVA_PRELOAD
  // The natives of the sanitizer build need the sanitizer runtimes loaded before the JVM.
  env["LD_PRELOAD"] = JAVA_PRELOAD;
  env["ASAN_OPTIONS"] = "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1";
#endif
  return RunProgram(
      JAVA_EXECUTABLE,
      {"-Xcheck:jni", std::string("-Djava.library.path=") + ZARN_LIBRARY_DIR, "-cp",
       std::string(ZARN_API_JAR) + ":" + CHECK_JAR, "RadioBindingsCheck", mode, address},
      env);
}

void ExpectCleanRun(const ProgramResult& run) {
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("all checks passed"), std::string::npos) << run.out << run.err;
  EXPECT_EQ(run.out.find("WARNING"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << run.err;
}

class JavaBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = EnterTestNetwork(); !why.empty()) GTEST_SKIP() << why;
  }
};

TEST_F(JavaBindings, EveryNativeAgainstARadio) {
  AddInterfaces();
  RadioAgent radio(RadioObjects());
  ProgramResult run = RunChecks("radio", "127.0.0.1");
  ExpectCleanRun(run);
  EXPECT_NE(
      run.out.find("\n Tftp Server Address cannot be set to NULL. Defaults to local IP address"),
      std::string::npos);
  // The station is always named by the address the radio reached it at, and file names and
  // string values travel as UTF-8 bytes.
  EXPECT_EQ(radio.SetLog(), (std::vector<std::string>{
                                E + ".5.3.6.0 integer 7",
                                E + ".5.3.7.0 octet \"c3 a9 20 6f 6b\"",
                                E + ".5.4.1.8.0 integer 2",
                                E + ".5.4.1.1.1.3.127.0.0.1.2.195.169 integer 1",
                                E + ".5.3.2.0 ipaddress 127.0.0.1",
                                E + ".5.3.3.0 octet \"c3 a9\"",
                                E + ".5.3.5.0 integer 1",
                            }));
}

// Every probe waits its three attempts before the next one is tried.
TEST_F(JavaBindings, AnUnreachableRadioHasNoFamily) {
  ExpectCleanRun(RunChecks("unreachable", "127.0.0.2"));
}

}  // namespace
