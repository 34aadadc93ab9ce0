// The trap manager as it runs on a machine: a state folder of its own (registry, services,
// event log, network messages), the event database (on each engine, or a server of the
// test's own), the receiver service KxReceiver (procwarden running sinkhost) installed from
// the command line and started through the service manager, and a private network namespace,
// so that traps go to the real trap port 162.
#pragma once

#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "db/testing/db_test.h"
#include "mib/testsupport/base_store.h"
#include "platform/netsend/net_send.h"
#include "platform/registry/registry.h"
#include "platform/service/service_manager.h"
#include "receiver/core/pacing_clock.h"
#include "testsupport/machine_processes.h"
#include "testsupport/netns.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::e2e {

inline constexpr char kServiceName[] = "KxReceiver";
inline constexpr char kManagerKey[] = "SOFTWARE\\Halcyra\\Marlowen\\Manager";
inline constexpr int kTrapPort = 162;

// Bounded waits: a receiver whose database is slow to answer spaces its start over up to 13
// seconds, and sanitizer builds on a busy machine are slow.
inline bool WaitFor(const std::function<bool()>& done) {
  return cvd::testing::WaitUntil(done, std::chrono::seconds(90));
}
using cvd::testing::FileText;

// The receiver's pauses (its start's 13 seconds, its five-second supervision passes, its drop
// reports' interval) pass at a tenth of a second to the second on a test's machine.
inline constexpr std::chrono::milliseconds kPacingSecond{100};

// The machine the receiver service runs on, for a fixture that names its data source: a
// state folder of its own (registry, services, event log, network messages), the install
// folder with the compiled MIB store and trapsink.ini, the Manager key, KxReceiver installed
// from the command line and named in the service manager, and a private network namespace.
class ReceiverMachine {
 protected:
  // Call from SetUp once the data source exists; `ini` adds lines to the [TrapSink] section.
  // Skips (GTEST_SKIP) where the machine cannot be built here.
  void SetUpMachine(const std::string& dataSource, const std::string& ini = "") {
    if (mib::testing::BaseStoreFile().empty())
      GTEST_SKIP() << "IETF base modules missing; run scripts/install-deps";
    if (std::string why = cvd::testing::EnterPrivateNetworkNamespace(); !why.empty())
      GTEST_SKIP() << why;
    std::filesystem::create_directories(install_);
    std::filesystem::copy_file(mib::testing::BaseStoreFile(), install_ / "mymibs.bin");
    WriteIni(dataSource, ini);
    registry_ = reg::Registry::Open(root_.path());
    SetManager("KxInstallPath", reg::Value::String(install_.string()));
    SetManager("KxPurgeFreqDays", reg::Value::Dword(30));
    SetManager("KxAckFreqHours", reg::Value::Dword(12));
    SetManager("Archive", reg::Value::Dword(0));

    // The product's installer: the shell installs the service, the installer names the host.
    auto installed = cvd::testing::RunProgram(PROCWARDEN, {"-install", kServiceName});
    ASSERT_EQ(installed.out, std::string(kServiceName) + " installed.\n");
    reg::Key parameters;
    ASSERT_EQ(registry_->createKey(
                  reg::Hive::LocalMachine,
                  std::string(service::kServicesKey) + "\\" + kServiceName + "\\Parameters",
                  reg::access::kAllAccess, parameters),
              0);
    ASSERT_EQ(parameters.set("Application", reg::Value::String(SINKHOST)), 0);
    manager_ = service::OpenSCManager(service::kManagerAllAccess);
    ASSERT_TRUE(manager_);
    service_ = service::OpenService(manager_, kServiceName, service::kServiceAllAccess);
    ASSERT_TRUE(service_);
  }

  // Ends whatever still runs on this machine.
  void TearDownMachine() {
    for (pid_t pid : ProcessesOfThisMachine()) kill(pid, SIGKILL);
  }

  // `ini` may name its own debug level; otherwise it is 3 (every received trap is logged).
  void WriteIni(const std::string& dataSource, const std::string& ini = "") {
    std::ofstream(install_ / "trapsink.ini")
        << "[TrapSink]\ntraps_port = " << kTrapPort << "\ndbname = " << dataSource << "\n"
        << ini << (ini.find("debug") == std::string::npos ? "debug = 3\n" : "") << "[End]\n";
  }
  void SetManager(const std::string& name, const reg::Value& value) {
    reg::Key key;
    ASSERT_EQ(
        registry_->createKey(reg::Hive::LocalMachine, kManagerKey, reg::access::kAllAccess, key),
        0);
    ASSERT_EQ(key.set(name, value), 0);
  }

  // Starts KxReceiver and waits until its trap thread listens and its action thread is
  // connected (traps that come before wait in the queue).
  void StartReceiver() {
    StartService();
    ASSERT_TRUE(WaitFor([this] {
      std::string log = Log();
      return log.find("Listening for traps.") != std::string::npos &&
             log.find("DB Action Thread connected to the database.") != std::string::npos;
    })) << Log();
  }
  // Starts KxReceiver (as "kxsc start" does) and waits until it reads as running.
  void StartService() {
    ASSERT_TRUE(service::StartService(service_)) << win32::GetLastError();
    ASSERT_TRUE(WaitFor([this] { return Status().currentState == service::kRunning; }));
  }
  // Stops KxReceiver (as "kxsc stop" does) and waits until it reads as stopped.
  void StopService() {
    service::ServiceStatus status;
    ASSERT_TRUE(service::ControlService(service_, service::kControlStop, status));
    ASSERT_TRUE(WaitFor([this] { return Status().currentState == service::kStopped; }));
  }
  // KxActionUpdate, which the console raises after changing the alert rules and the receiver
  // clears once it has reloaded them.
  std::optional<std::uint32_t> ActionUpdateFlag() {
    reg::Key key;
    reg::Value value;
    if (registry_->openKey(reg::Hive::LocalMachine, kManagerKey, reg::access::kRead, key) != 0 ||
        key.query("KxActionUpdate", value) != 0)
      return std::nullopt;
    return value.dword();
  }
  service::ServiceStatus Status() {
    service::ServiceStatus status;
    service::QueryServiceStatus(service_, status);
    return status;
  }

  // net-snmp's snmptrap, SNMPv1, community public, to the trap port.
  cvd::testing::ProgramResult TrapV1(std::vector<std::string> args) {
    args.insert(args.begin(), {"-M", "/nonexistent", "-m", "", "-v1", "-c", "public",
                               "127.0.0.1:" + std::to_string(kTrapPort)});
    return cvd::testing::RunProgram("/usr/bin/snmptrap", args, {{"MIBS", ""}});
  }

  std::string Log() const { return FileText(install_ / "trapsinklog.txt"); }
  // The log with its backup in front, should it have been rotated.
  std::string WholeLog() const { return FileText(install_ / "trapsinklog.txt.bak") + Log(); }
  std::string NetMessages() const { return FileText(netsend::MessageFile(root_.path())); }

  // Every process that runs on this test's machine state (the shell, the host, a net send).
  std::vector<pid_t> ProcessesOfThisMachine() const {
    return cvd::testing::ProcessesWithEnvironment(std::string(reg::Registry::kRootVariable) + "=" +
                                                  root_.path().string());
  }

  cvd::testing::TempDir dir_;
  cvd::testing::TempDir root_;
  cvd::testing::ScopedEnv rootEnv_{reg::Registry::kRootVariable, root_.path().string()};
  cvd::testing::ScopedEnv netSendEnv_{netsend::kProgramVariable, NETSEND};
  // The service inherits the variable.
  cvd::testing::ScopedEnv pacingEnv_{receiver::kPacingSecondVariable,
                                     std::to_string(kPacingSecond.count())};
  std::filesystem::path install_ = dir_ / "Marlowen Manager";
  std::optional<reg::Registry> registry_;
  service::ScHandle manager_;
  service::ScHandle service_;
};

// The receiver service on each engine's test database.
class ReceiverServiceTest : public db::testing::DatabaseTest, public ReceiverMachine {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    SetUpMachine(source().name());
  }
  void TearDown() override {
    TearDownMachine();
    DatabaseTest::TearDown();
  }

  // The event database goes away under the running receiver: its next insert fails, and so
  // does the new connection it then tries. SQLite: the table is dropped and the file's place
  // taken by a folder; PostgreSQL: the database is dropped, its sessions cut.
  void MakeDatabaseUnreachable() {
    if (engine() == db::Engine::PostgreSQL) {
      std::string database = db().queryOne("SELECT current_database()")->text(0);
      db::setup::DropPostgresDatabase(source().odbc(), *db::testing::TestPostgresServer(),
                                      database);
      return;
    }
    db().execute("DROP TABLE EventTrap");
    auto file = source().folder() / (source().name() + ".db");
    std::filesystem::rename(file, file.string() + ".gone");
    std::filesystem::create_directory(file);
  }

  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
};

}  // namespace cvd::e2e
