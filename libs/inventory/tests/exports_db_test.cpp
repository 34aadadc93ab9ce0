// The inventory exports of libcvdUtil.so on a network map, on every database engine.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "db/testing/db_test.h"
#include "libs/inventory/cvd_util.h"
#include "libs/inventory/tests/inventory_rows.h"
#include "libs/inventory/tests/office_map.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using cvd::testing::ScopedEnv;
using cvd::testing::TempDir;

// Calls the exports as a console would, with the map, the registry and the log in a temporary
// folder, and checks the tables through the test's own connection.
class InventoryExportsTest : public cvd::db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    // Set only after the skip check, so an empty old_ tells TearDown that there is nothing to
    // undo.
    old_ = fs::current_path();
    // The library writes cvdLog.txt to the current folder, which is where log() reads it.
    fs::current_path(dir_.path());
    // The office map gets one more computer, DESK, marked as this computer, because cvdNetworkEnum
    // starts with the machine it runs on.
    std::ofstream(dir_ / "site.map")
        << std::string(cvd::inventory::testing::kOfficeMap)
        << "\n[computer DESK]\ndomain = LAB\nversion = 4.0\ntype = nt\n"
           "address = 192.0.2.5\nthis-computer = yes\n";
    map_.emplace("CVD_NETWORK_MAP", (dir_ / "site.map").string());
    root_.emplace("CVD_ROOT", (dir_ / "state").string());
  }
  void TearDown() override {
    if (!old_.empty()) {
      // The library holds a database connection of its own. It is closed before the base takes the
      // database down, and while the log still goes to the test folder.
      cvdCloseDbConnection();
      fs::current_path(old_);
    }
    DatabaseTest::TearDown();
  }

  // Writes the registry directly, so that reading the mode through the export is tested against a
  // value the export did not set.
  void setNetAccessMode(std::uint32_t mode) {
    cvd::reg::Key key;
    auto registry = cvd::reg::Registry::Open(dir_ / "state");
    ASSERT_EQ(registry.createKey(cvd::reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Corvida",
                                 cvd::reg::access::kAllAccess, key),
              0);
    ASSERT_EQ(key.set("NetAccessMode", cvd::reg::Value::Dword(mode)), 0);
  }

  // Polls the handle as the console does, then closes it; the exit code.
  static long Finish(CvdThread* thread) {
    // The caller owns the handle, so it is deleted here and the pointer must not be used
    // afterwards. A thread still running after two minutes gives kStillActive, which fails the
    // callers' check for 0.
    EXPECT_NE(thread, nullptr);
    if (!thread) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (thread->exitCode() == cvd::win32::kStillActive &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    long code = thread->exitCode();
    delete thread;
    return code;
  }

  std::set<std::string> computers() {
    return cvd::inventory::testing::TableRows(
        db(), "SELECT System_Name, System_Type, IP_Address FROM System_Table");
  }
  std::string log() {
    std::ifstream file(dir_ / "cvdLog.txt");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  TempDir dir_;
  fs::path old_;
  // Declared after dir_ and so destroyed before it: the variables are restored while the folder
  // they name still exists.
  std::optional<ScopedEnv> map_, root_;
};

TEST_P(InventoryExportsTest,
       TheNetworkUpdateRefreshesThisComputerThenEveryComputerInAutomaticMode) {
  setNetAccessMode(0);
  // 9 is not a value the test stores, so reading 0 shows that the call wrote to it.
  unsigned char mode = 9;
  ASSERT_EQ(cvdGetNetAccessMode(&mode), kCvdTrue);
  EXPECT_EQ(mode, 0);
  CvdThread* thread = nullptr;
  ASSERT_EQ(cvdNetworkEnum(&thread), kCvdTrue);
  EXPECT_EQ(Finish(thread), 0);
  // In mode 0 only this computer is refreshed; the others on the map stay out of the table.
  EXPECT_EQ(computers(), std::set<std::string>{"DESK|4|192.0.2.5"});

  // No restart is needed: the next update reads the new mode.
  ASSERT_EQ(cvdSetNetAccessMode(1), kCvdTrue);
  ASSERT_EQ(cvdNetworkEnum(&thread), kCvdTrue);
  EXPECT_EQ(Finish(thread), 0);
  EXPECT_EQ(computers(),
            (std::set<std::string>{"DESK|4|192.0.2.5", "HOST1|10|192.0.2.10", "FILES|12|192.0.2.20",
                                   "OLDBOX|3|10.0.5.7", "GHOST|0|"}));
  for (const char* entry :
       {"Started thread to update domain information.\n", "Net access mode changed to: 1\n",
        "'Network Snapshot' completed successfully\n", "'Update Domains' thread completed.\n"})
    EXPECT_NE(log().find(entry), std::string::npos) << entry;

  EXPECT_EQ(cvdCloseDbConnection(), kCvdTrue);
  // The brackets belong to the stamps of the entries before and after, so this matches a whole
  // entry. The second search starts where the first matched, which proves that the connection is
  // closed before the environment.
  const std::string closing = "]\nHandle to DB closed.\n[";
  EXPECT_NE(log().find(closing), std::string::npos);
  EXPECT_NE(log().find("]\nHandle to DB environment closed.\n", log().find(closing)),
            std::string::npos);
}

TEST_P(InventoryExportsTest, DomainsComputersAndGroupsThroughTheExports) {
  CvdThread* thread = nullptr;
  // 0x8000 is the server type and appears in the log as 32768. It selects FILES and leaves HOST1
  // out.
  ASSERT_EQ(cvdAddDomain(int(0x8000), &thread, "SALES"), kCvdTrue);
  EXPECT_EQ(Finish(thread), 0);
  EXPECT_EQ(computers(), std::set<std::string>{"FILES|12|192.0.2.20"});
  EXPECT_NE(
      log().find(
          "Starting thread to find and add systems. Domain Name: SALES System Type Code: 32768\n"),
      std::string::npos);

  char name[256] = "host1";
  ASSERT_EQ(cvdUpdateThisSystem(name), kCvdTrue);
  char systemName[512] = "DESK9", description[256] = "", address[64] = "192.0.2.9";
  // The name holds host1 and systemName DESK9, and the row appears under DESK9: the system name is
  // the key.
  SystemDetails details{name, 0, 500, systemName, 5, 1, 10, description, address};
  ASSERT_EQ(cvdUpdateSystemDetailsInDB(&details), kCvdTrue);
  EXPECT_EQ(computers(), (std::set<std::string>{"FILES|12|192.0.2.20", "HOST1|10|192.0.2.10",
                                                "DESK9|10|192.0.2.9"}));
  EXPECT_EQ(db().queryOne("SELECT System_Description FROM System_Table WHERE System_Name = 'DESK9'")
                ->text(0),
            "-none-");

  // Type 4 stands for the workstation family. HOST1 and DESK9 both have type 10 and enter, while
  // FILES with type 12 does not.
  cvd::inventory::testing::AddUserGroup(db(), "XP", std::pair{4, ""});
  ASSERT_EQ(cvdPopulateManualGroups(), kCvdTrue);
  EXPECT_EQ(cvd::inventory::testing::TableRows(
                db(), "SELECT System_Name FROM System_Group WHERE Group_Name = 'XP'"),
            (std::set<std::string>{"HOST1", "DESK9"}));

  // Bad arguments are refused at once by the return value, so there is no thread to wait for.
  EXPECT_EQ(cvdAddSubnet(&thread, "192.0.2.0"), kCvdFalse) << "four octets are no subnet of three";
  EXPECT_EQ(cvdAddSubnet(&thread, "lab"), kCvdFalse);
  EXPECT_EQ(cvdAddDomain(-1, &thread, ""), kCvdFalse);
}

CVD_DB_TEST_ON_ALL_ENGINES(InventoryExportsTest);

}  // namespace
