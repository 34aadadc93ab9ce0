// The trap manager as installed: KxReceiver, registered by scripts/install, started through
// the installed kxsc with the source and build trees out of sight, stores a trap sent by
// net-snmp's snmptrap; the uninstall then stops it and takes the installation away, keeping
// the settings and the database with the trap in it. An install that starts the receiver says
// whether it listens, or why it stopped. An update that fails or is refused leaves a running
// receiver running.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "db/odbc/connection.h"
#include "db/setup/setup.h"
#include "receiver/core/pacing_clock.h"
#include "tests/install/hidden_build.h"
#include "tests/install/installation.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"
#include "testsupport/wait_for.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;
using cvd::testing::WaitUntil;

class InstalledReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = CannotHideTheBuild(); !why.empty()) GTEST_SKIP() << why;
    // The receiver takes the trap port of trapsink.ini (162 for root) in a network of its own.
    if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
    auto installed = tree_.install();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }
  void TearDown() override {
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }

  std::string Log() const { return FileText(tree_.bin() / "trapsinklog.txt"); }
  // The traps stored, as isql counts them in the data source cvddb of this installation (-1
  // where it cannot): a program of its own, since unixODBC keeps the ODBCSYSINI a process first
  // used for its whole life, the first case's in a test program that runs several.
  std::int64_t StoredTraps() const {
    auto counted = tree_.run(
        "/bin/sh", {"-c", "echo 'SELECT COUNT(*) FROM EventTrap' | isql -b -d, cvddb"},
        tree_.environment());
    std::string digits;
    for (char c : counted.out)
      if (c >= '0' && c <= '9') digits += c;
    return counted.exitCode == 0 && !digits.empty() ? std::stoll(digits) : -1;
  }

  // Sends one SNMPv1 trap that carries `text` to the receiver's trap port.
  ProgramResult SendTrap(const std::string& text) const {
    std::smatch port;
    std::string ini = FileText(tree_.bin() / "trapsink.ini");
    if (!std::regex_search(ini, port, std::regex("traps_port = (\\d+)"))) return {-1, "", ini};
    return RunProgram(
        "/usr/bin/snmptrap",
        {"-M", "/nonexistent", "-m", "", "-v1", "-c", "public", "127.0.0.1:" + port[1].str(),
         "1.3.6.1.4.1.8072.3.2.10", "127.0.0.1", "6", "17", "", "1.3.6.1.2.1.1.5.0", "s", text},
        {{"MIBS", ""}});
  }

  // Starts the receiver with the installed kxsc, the source and build trees out of sight, and
  // sends it a trap that carries `text`, which it stores as the first. The receiver spaces out
  // the start of its threads over about 13 seconds; here they pass at a tenth of a second to the
  // second (the service inherits the variable).
  void StartAndStoreATrap(const std::string& text) const {
    auto environment = tree_.environment();
    environment[receiver::kPacingSecondVariable] = "100";
    auto started =
        RunWithoutTheBuild((tree_.bin() / "kxsc").string(), {"start", "KxReceiver"}, environment);
    ASSERT_EQ(started.exitCode, 0) << started.out << started.err;
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::string log = Log();
          return log.find("Listening for traps.") != std::string::npos &&
                 log.find("DB Action Thread connected to the database.") != std::string::npos;
        },
        std::chrono::seconds(90)))
        << Log();
    auto sent = SendTrap(text);
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    ASSERT_TRUE(WaitUntil([&] { return StoredTraps() == 1; }, std::chrono::seconds(60))) << Log();
  }

  Installation tree_;
};

TEST_F(InstalledReceiverTest, StoresATrapAndLeavesWithTheUninstall) {
  ASSERT_NO_FATAL_FAILURE(StartAndStoreATrap("from the installed tree"));

  auto removed = tree_.uninstall();
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_TRUE(WaitUntil(
      [&] {
        return cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()).empty();
      },
      std::chrono::seconds(30)));
  EXPECT_FALSE(fs::exists(tree_.bin() / "sinkhost"));
  EXPECT_FALSE(fs::exists(tree_.bin() / "trapsinklog.txt"));
  EXPECT_TRUE(fs::exists(tree_.bin() / "trapsink.ini"));
  // The data source went with the suite; the database stays, with the trap.
  EXPECT_EQ(FileText(tree_.odbc() / "odbc.ini").find("[cvddb]"), std::string::npos);
  cvd::testing::ScopedEnv sys("ODBCSYSINI", tree_.odbc().string());
  db::Environment env;
  db::Connection kept(
      env, db::setup::SqliteDataSource("kept", tree_.state() / "cvddbv3.db").connectionString(),
      std::chrono::seconds(5));
  EXPECT_EQ(kept.queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0), 1);
}

// An update that fails or is refused leaves the receiver it found running as it found it: one
// refused over its copy's record stops nothing, and one that fails at the database step starts
// again the receiver it stopped; a trap sent afterwards is stored.
struct FailedUpdateCase {
  const char* name;
  std::vector<std::string> args;  // besides --no-start
  bool plantCopyRecord;           // a record of a copy into elsewhere lies in the prefix
  const char* says;
};

void PrintTo(const FailedUpdateCase& c, std::ostream* out) { *out << c.name; }

class FailedUpdateTest : public InstalledReceiverTest,
                         public ::testing::WithParamInterface<FailedUpdateCase> {};

TEST_P(FailedUpdateTest, TheReceiverRunsAndStoresTraps) {
  const auto& param = GetParam();
  // The receiver's start and its supervision pass at a tenth of a second to the second.
  const std::map<std::string, std::string> pacing{{receiver::kPacingSecondVariable, "100"}};
  auto started = tree_.installAndStart(pacing);
  ASSERT_EQ(started.exitCode, 0) << started.out << started.err;
  if (param.plantCopyRecord)
    std::ofstream(tree_.prefix() / ".copy-unfinished") << std::string("/elsewhere\0", 11);
  const std::size_t mark = Log().size();

  std::vector<std::string> args{"--no-start"};
  args.insert(args.end(), param.args.begin(), param.args.end());
  auto updated = tree_.installAndStart(pacing, args);
  const std::string said = updated.out + updated.err;
  EXPECT_EQ(updated.exitCode, 1) << said;
  EXPECT_NE(said.find(param.says), std::string::npos) << said;
  // Running, once a start that is pending has passed.
  std::string state;
  EXPECT_TRUE(WaitUntil(
      [&] {
        state = tree_.program("kxsc", {"query", "KxReceiver"}).out;
        return state.find("START_PENDING") == std::string::npos;
      },
      std::chrono::seconds(60)));
  EXPECT_NE(state.find("RUNNING"), std::string::npos) << state << said;

  // A receiver started again takes traps once it listens and its database thread connected.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::string log = Log().substr(mark);
        return param.plantCopyRecord ||
               (log.find("Listening for traps.") != std::string::npos &&
                log.find("DB Action Thread connected to the database.") != std::string::npos);
      },
      std::chrono::seconds(90)))
      << Log();
  auto sent = SendTrap("after a failed update");
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_TRUE(WaitUntil([&] { return StoredTraps() == 1; }, std::chrono::seconds(60))) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Updates, FailedUpdateTest,
    ::testing::Values(
        FailedUpdateCase{"DatabaseStepFails",
                         {"--postgres", "cvddb", "--host", "127.0.0.1", "--port", "1"},
                         false,
                         "the receiver KxReceiver, stopped for the update, runs again"},
        FailedUpdateCase{"CopyRecordRefused", {}, true, ".copy-unfinished is no record"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new installation B, with a prefix and state folder of its own, given one setting that names
// what installation A (this case's tree) wrote outside its own folders: B refuses before it
// writes anything, naming A, and A is left as it was: its receiver stores a trap, and it
// uninstalls.
struct HeldName {
  const char* name;
  // The settings that name A's, over B's own.
  std::function<std::map<std::string, std::string>(const Installation& a)> settings;
  bool userScope;
  bool byState;  // the refusal names A by its state folder (a data source), else its prefix
  // B's data source goes where unixODBC looks without ODBCINI (root's home folder), which the
  // programs of every installation of root's read first; else into a file ODBCINI names.
  bool homeOdbc = false;
};

void PrintTo(const HeldName& c, std::ostream* out) { *out << c.name; }

class HeldNameTest : public InstalledReceiverTest,
                     public ::testing::WithParamInterface<HeldName> {};

TEST_P(HeldNameTest, IsRefusedAndTheOtherInstallationStillWorks) {
  const Installation& a = tree_;
  Installation b(GetParam().homeOdbc ? Installation::UserOdbc::Home
                                     : Installation::UserOdbc::SystemFile);
  auto env = b.environment();
  for (const auto& [name, value] : GetParam().settings(a)) env[name] = value;
  std::vector<std::string> args{"--no-build",  "--no-start", "--build",
                                CVD_BUILD_DIR, "--prefix",   b.prefix().string()};
  if (GetParam().userScope) args.insert(args.end(), {"--scope", "user"});
  const auto aBefore = Snapshot(a.root());
  const auto bBefore = Snapshot(b.root());
  auto refused = b.run(std::string(CVD_SOURCE_DIR) + "/scripts/install", args, env);
  const std::string said = refused.out + refused.err;
  EXPECT_EQ(refused.exitCode, 1) << said;
  const std::string holder = GetParam().byState
                                 ? "the installation's whose state folder is " + a.state().string()
                                 : "the installation's in " + a.prefix().string();
  EXPECT_NE(refused.err.find(holder), std::string::npos) << said;
  EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << said;
  EXPECT_EQ(Differences(aBefore, Snapshot(a.root())), "") << said;
  EXPECT_EQ(Differences(bBefore, Snapshot(b.root())), "") << said;

  ASSERT_NO_FATAL_FAILURE(StartAndStoreATrap("beside a refused installation"));
  auto removed = a.uninstall();
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(fs::exists(a.unit()));
  EXPECT_FALSE(fs::exists(a.bin() / "sinkhost"));
}

INSTANTIATE_TEST_SUITE_P(
    Install, HeldNameTest,
    ::testing::Values(HeldName{"DataSource",
                               [](const Installation& a) -> std::map<std::string, std::string> {
                                 return {{"ODBCSYSINI", a.odbc().string()}};
                               },
                               false, true},
                      HeldName{"BootUnit",
                               [](const Installation& a) -> std::map<std::string, std::string> {
                                 return {{"CVD_UNIT_DIR", a.unitDir().string()}};
                               },
                               false, false},
                      HeldName{"MenuEntriesAndIcons",
                               [](const Installation& a) -> std::map<std::string, std::string> {
                                 return {{"XDG_DATA_DIRS", a.data().string()}};
                               },
                               false, false},
                      HeldName{"DesktopEntry",
                               [](const Installation& a) -> std::map<std::string, std::string> {
                                 return {{"XDG_DESKTOP_DIR", a.desktop().string()}};
                               },
                               false, false},
                      // A new user-scope install given A's user odbc.ini or unit folder.
                      HeldName{"UserScopeDataSource",
                               [](const Installation& a) -> std::map<std::string, std::string> {
                                 return {{"ODBCINI", a.userOdbcIni().string()}};
                               },
                               true, true},
                      // Root's own user-scope install in root's .odbc.ini, whose data
                      // source would come before A's for A's receiver, which runs as root
                      // too.
                      HeldName{"UserScopeBeforeTheSystemDataSource",
                               [](const Installation& a) -> std::map<std::string, std::string> {
                                 return {{"ODBCSYSINI", a.odbc().string()}};
                               },
                               true, true, true},
                      HeldName{"UserScopeBootUnit",
                               [](const Installation& a) -> std::map<std::string, std::string> {
                                 return {{"CVD_UNIT_DIR", a.unitDir().string()}};
                               },
                               true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program's socket on a UDP port (this test program's), held while the object lives.
class HeldUdpPort {
 public:
  explicit HeldUdpPort(int port) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~HeldUdpPort() {
    if (fd_ >= 0) close(fd_);
  }
  HeldUdpPort(const HeldUdpPort&) = delete;
  HeldUdpPort& operator=(const HeldUdpPort&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Another installation's receiver holding the trap port: the install of a second one names the
// holder with the installation it belongs to; the rule the install and run-main share names it
// as the installation's own for its own prefix.
TEST_F(InstalledReceiverTest, AReceiverHoldingThePortIsNamedWithItsInstallation) {
  const std::map<std::string, std::string> pacing{{receiver::kPacingSecondVariable, "100"}};
  auto started = tree_.installAndStart(pacing);
  ASSERT_EQ(started.exitCode, 0) << started.out << started.err;
  Installation other;
  auto refused = other.installAndStart(pacing);
  for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + other.state().string()))
    kill(pid, SIGKILL);
  const std::string said = refused.out + refused.err;
  EXPECT_EQ(refused.exitCode, 1) << said;
  const std::regex named("Another program holds UDP port 162: sinkhost \\(process [0-9]+, the "
                         "receiver of the installation in ([^)]*)\\): end it");
  std::smatch holder;
  ASSERT_TRUE(std::regex_search(said, holder, named)) << said;
  EXPECT_EQ(holder[1].str(), tree_.prefix().string());
  auto own = RunProgram("/bin/bash", {"-c", "source \"$0\" && port_holders 162 \"$1\"",
                                      std::string(CVD_SOURCE_DIR) + "/scripts/receiver-port",
                                      tree_.prefix().string()});
  EXPECT_TRUE(std::regex_match(own.out, std::regex("sinkhost \\(process [0-9]+, this "
                                                   "installation's receiver\\)\n")))
      << own.out << own.err;
}

// What an install says of a receiver that stopped as another program (this test program) holds
// its UDP port: the line of its log that says so, the holder, the setting to change and how root
// starts the receiver again.
void ExpectSaidPortTaken(const std::string& said, const Installation& tree, int port,
                         const std::string& setting, const std::string& logLine) {
  EXPECT_NE(said.find(logLine), std::string::npos) << said;
  EXPECT_NE(said.find("Another program holds UDP port " + std::to_string(port) +
                      ": installed_suite (process " + std::to_string(getpid()) + "): end it"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(setting + " in " + (tree.bin() / "trapsink.ini").string()), std::string::npos)
      << said;
  EXPECT_NE(said.find("Then start the receiver: sudo env CVD_ROOT=" + tree.state().string()),
            std::string::npos)
      << said;
}

// An update that fails starts the receiver it stopped again and waits for it as an install
// does: where another program holds the trap port its settings name now (changed while it
// ran), the last lines say that it stopped, why, and how to start it.
TEST_F(InstalledReceiverTest, AFailedUpdateSaysTheReceiverItStartedAgainStopped) {
  const std::map<std::string, std::string> pacing{{receiver::kPacingSecondVariable, "100"}};
  auto started = tree_.installAndStart(pacing);
  ASSERT_EQ(started.exitCode, 0) << started.out << started.err;
  HeldUdpPort other(1162);
  ASSERT_TRUE(other.held()) << "cannot bind UDP port 1162";
  std::string ini = FileText(tree_.bin() / "trapsink.ini");
  ini = std::regex_replace(ini, std::regex("\ntraps_port = 162\n"), "\ntraps_port = 1162\n");
  std::ofstream(tree_.bin() / "trapsink.ini") << ini;

  auto updated = tree_.installAndStart(
      pacing, {"--no-start", "--postgres", "cvddb", "--host", "127.0.0.1", "--port", "1"});
  const std::string said = updated.out + updated.err;
  EXPECT_EQ(updated.exitCode, 1) << said;
  EXPECT_NE(said.find("the event database could not be made"), std::string::npos) << said;
  const std::string logLine = "[RXWINTRAPS] Line 110::Trap port 1162 already in use.";
  EXPECT_NE(said.find("KxReceiver stopped; its log " + (tree_.bin() / "trapsinklog.txt").string() +
                      " says:\n    " + logLine),
            std::string::npos)
      << said;
  ExpectSaidPortTaken(said, tree_, 1162, "traps_port", logLine);
  EXPECT_EQ(said.find("runs again"), std::string::npos) << said;
  auto query = tree_.program("kxsc", {"query", "KxReceiver"});
  EXPECT_NE(query.out.find("STOPPED"), std::string::npos) << query.out << said;
}

// An update with --no-start of a receiver that runs starts it again and says that it listens,
// where systemd runs and where it does not. systemd is simulated in a mount namespace of each
// install's own: /run/systemd/system there, the unit folder /etc/systemd/system a scratch one
// (root's, 0755, as the machine's), and a systemctl first on PATH that logs its calls and starts
// the unit as it would (kxsc boot).
struct Systemd {
  const char* name;
  bool runs;
};

void PrintTo(const Systemd& c, std::ostream* out) { *out << c.name; }

constexpr const char* kWhereSystemdRuns = R"(
for folder in /run/systemd/system /run/systemd /run; do [ -d "$folder" ] && break; done
mount -t tmpfs -o size=1m,mode=0755 none "$folder" && mkdir -p /run/systemd/system &&
  mount -t tmpfs -o size=4m,mode=0755 none /etc/systemd/system && exec "$@"
)";

class NoStartUpdateTest : public ::testing::TestWithParam<Systemd> {
 protected:
  void SetUp() override {
    // The receiver takes the trap port of trapsink.ini (162 for root) in a network of its own.
    if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
    if (GetParam().runs && !fs::is_directory("/etc/systemd/system"))
      GTEST_SKIP() << "no /etc/systemd/system to cover";
    using cvd::testing::ShellQuote;
    std::ofstream(shim_ / "systemctl")
        << "#!/bin/sh\necho \"$*\" >>" << ShellQuote(calls().string()) << "\n"
        << "[ \"$*\" != 'restart halcyra.service' ] || "
        << ShellQuote((tree_.bin() / "kxsc").string()) << " boot >/dev/null 2>&1\nexit 0\n";
    fs::permissions(shim_ / "systemctl", fs::perms::owner_all);
  }
  void TearDown() override {
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }
  fs::path calls() const { return shim_ / "systemctl.log"; }

  // scripts/install from this build, with the receiver's start paced at a tenth of a second to
  // the second, as systemd runs or does not.
  ProgramResult Install(const std::vector<std::string>& more) const {
    auto env = tree_.environment();
    env[receiver::kPacingSecondVariable] = "100";
    std::vector<std::string> args{std::string(CVD_SOURCE_DIR) + "/scripts/install",
                                  "--no-build",
                                  "--build",
                                  CVD_BUILD_DIR,
                                  "--prefix",
                                  tree_.prefix().string()};
    args.insert(args.end(), more.begin(), more.end());
    if (!GetParam().runs) return tree_.run(args[0], {args.begin() + 1, args.end()}, env);
    env.erase("CVD_UNIT_DIR");
    const char* path = std::getenv("PATH");
    env["PATH"] = shim_.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    std::vector<std::string> command{"--mount", "--propagation",   "private", "--", "/bin/sh",
                                     "-c",      kWhereSystemdRuns, "sh"};
    command.insert(command.end(), args.begin(), args.end());
    return tree_.run("/usr/bin/unshare", command, env);
  }

  Installation tree_;
  cvd::testing::TempDir shim_;
};

TEST_P(NoStartUpdateTest, TheReceiverThatRanRunsAgain) {
  auto installed = Install({});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  const std::string listens = "Receiver:        KxReceiver listens for traps on UDP port 162;";
  ASSERT_NE(installed.out.find(listens), std::string::npos) << installed.out << installed.err;

  auto updated = Install({"--no-start"});
  const std::string said = updated.out + updated.err;
  EXPECT_EQ(updated.exitCode, 0) << said;
  EXPECT_NE(updated.out.find(listens), std::string::npos) << said;
  auto query = tree_.program("kxsc", {"query", "KxReceiver"});
  EXPECT_NE(query.out.find("RUNNING"), std::string::npos) << query.out << said;
  if (GetParam().runs) {
    // Both took the path of systemd (each enabled the unit); the update did not restart the
    // unit, which would have started the other automatic services too.
    const std::string logged = FileText(calls());
    auto count = [&](const std::string& call) {
      std::size_t n = 0;
      for (auto at = logged.find(call + "\n"); at != std::string::npos;
           at = logged.find(call + "\n", at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count("enable halcyra.service"), 2u) << logged;
    EXPECT_EQ(count("restart halcyra.service"), 1u) << logged;
  }
}

INSTANTIATE_TEST_SUITE_P(Updates, NoStartUpdateTest,
                         ::testing::Values(Systemd{"WithoutSystemd", false},
                                           Systemd{"WithSystemd", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
  const char* name;
  bool syslog;          // trapsink.ini turns the trap side off and syslog on (kxw = 0)
  int taken;            // the UDP port another program holds, or 0
  const char* says;     // the summary's word on the receiver
  const char* logLine;  // the line of the receiver's log that says why it stopped
  const char* setting;  // the setting of trapsink.ini to change
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class InstallStartTest : public ::testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override {
    // The receiver takes the trap port of trapsink.ini (162 for root) in a network of its own.
    if (auto why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override {
    for (pid_t pid : cvd::testing::ProcessesWithEnvironment("CVD_ROOT=" + tree_.state().string()))
      kill(pid, SIGKILL);
  }
  ::testing::AssertionResult TakePort(int port) {
    other_.emplace(port);
    if (!other_->held()) return ::testing::AssertionFailure() << "cannot bind UDP port " << port;
    return ::testing::AssertionSuccess();
  }

  Installation tree_;
  std::optional<HeldUdpPort> other_;
};

// The install waits for the receiver it started, on every port its settings turn on: it says
// that it listens, or that it stopped, with the line of its log that says why, the program
// that holds the port, the setting to change and how root starts it again.
TEST_P(InstallStartTest, SaysWhetherTheReceiverListens) {
  const auto& param = GetParam();
  if (param.syslog) {
    // Installed first, then set up for the event side and installed again, as an update is.
    auto installed = tree_.install();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    std::string ini = FileText(tree_.bin() / "trapsink.ini");
    ini = std::regex_replace(ini, std::regex("\nkxw = 1\n"), "\nkxw = 0\n");
    std::ofstream(tree_.bin() / "trapsink.ini") << ini;
  }
  if (param.taken != 0) {
    ASSERT_TRUE(TakePort(param.taken));
  }
  // The receiver's start and its supervision pass at a tenth of a second to the second.
  auto installed = tree_.installAndStart({{receiver::kPacingSecondVariable, "100"}});
  const std::string said = installed.out + installed.err;
  auto query =
      RunProgram((tree_.bin() / "kxsc").string(), {"query", "KxReceiver"}, tree_.environment());
  EXPECT_NE(said.find(param.says), std::string::npos) << said;
  if (param.taken != 0) {
    EXPECT_NE(installed.exitCode, 0) << said;
    ExpectSaidPortTaken(said, tree_, param.taken, param.setting, param.logLine);
    EXPECT_EQ(said.find("listens"), std::string::npos) << said;
    EXPECT_NE(query.out.find("STOPPED"), std::string::npos) << query.out;
  } else {
    EXPECT_EQ(installed.exitCode, 0) << said;
    EXPECT_EQ(said.find("stopped"), std::string::npos) << said;
    EXPECT_NE(query.out.find("RUNNING"), std::string::npos) << query.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, InstallStartTest,
    ::testing::Values(
        StartCase{"TrapPortTaken", false, 162, "KxReceiver stopped",
                  "[RXWINTRAPS] Line 110::Trap port 162 already in use.", "traps_port"},
        StartCase{"TrapPortFree", false, 0, "KxReceiver listens for traps on UDP port 162;", "",
                  ""},
        StartCase{"SyslogPortTaken", true, 514, "KxReceiver stopped",
                  "[SYSLOGEVT] Line 110::Port 514 already in use", "syslog_port"},
        StartCase{"SyslogPortFree", true, 0,
                  "KxReceiver listens for traps on UDP port 162 and for syslog messages on UDP "
                  "port 514",
                  "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cvd::install::testing
