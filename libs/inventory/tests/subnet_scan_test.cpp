// A subnet scan through libcvdUtil.so on a real network: hosts in network namespaces on
// 192.0.2.0/24, names from the station's hosts file, the inventory on every engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <set>

#include "db/testing/db_test.h"
#include "libs/inventory/tests/inventory_rows.h"
#include "testsupport/temp_dir.h"
#include "testsupport/veth_network.h"

namespace {

using cvd::testing::TempDir;
using cvd::testing::VethNetwork;

// The station's only name service. gamma has a name but no host.
constexpr const char* kStationHosts =
    "127.0.0.1 localhost\n"
    "192.0.2.10 alpha\n"
    "192.0.2.20 beta\n"
    "192.0.2.30 gamma\n"
    "192.0.2.40 delta\n";

// This machine's name on the network: its host name up to the first dot, in upper case.
std::string ThisComputer() {
  char name[256] = "";
  gethostname(name, sizeof name - 1);
  std::string text(name);
  text = text.substr(0, text.find('.'));
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class SubnetScanTest : public cvd::db::testing::DatabaseTest {
 protected:
  std::set<std::string> rows(const std::string& sql,
                             const std::vector<cvd::db::Param>& params = {}) {
    return cvd::inventory::testing::TableRows(db(), sql, params);
  }
  void addUserGroup(const std::string& name, int osType, const std::string& subnet) {
    cvd::inventory::testing::AddUserGroup(db(), name, std::pair{osType, subnet});
  }
};

TEST_P(SubnetScanTest, HostsThatAnswerAreStoredAndGroupedAndASilentOneIsLogged) {
  if (std::string why = VethNetwork::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  VethNetwork network({{{"192.0.2.10"}, true}, {{"192.0.2.20"}, false}, {{"192.0.2.40"}, true}});
  network.setStationFile("hosts", kStationHosts);
  network.setStationFile("nsswitch.conf", "hosts: files\n");
  network.setStationFile("resolv.conf", "nameserver 127.0.0.1\n");
  addUserGroup("Lab net", 0, "192.0.2.0");
  addUserGroup("Far net", 0, "192.0.20.0");
  addUserGroup("Servers", 5, "");

  TempDir work;
  auto environment = source().environment();
  environment["CVD_ROOT"] = (work / "state").string();
  environment["CVD_NETWORK_MAP"] = "";  // the live probe
  auto run = network.runInStation(SCAN_TOOL, {work.path().string(), "192.0.2"}, environment);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "running 0\n");

  // The station is a computer of the subnet too, reporting itself under its host name.
  const std::string station = ThisComputer();
  EXPECT_EQ(
      rows("SELECT System_Name, System_Type, System_Description, IP_Address FROM System_Table "
           "WHERE System_Name <> ?",
           {station}),
      (std::set<std::string>{"ALPHA|0||192.0.2.10", "DELTA|0||192.0.2.40"}));
  EXPECT_EQ(rows("SELECT IP_Address FROM System_Table WHERE System_Name = ?", {station}),
            std::set<std::string>{"192.0.2.1"});
  EXPECT_EQ(rows("SELECT System_Name FROM System_Group WHERE Group_Name = 'Lab net'"),
            (std::set<std::string>{"ALPHA", "DELTA", station}));
  EXPECT_TRUE(
      rows("SELECT System_Name FROM System_Group WHERE Group_Name IN ('Far net', 'Servers')")
          .empty());
  // Its workgroup became a discovered group.
  EXPECT_EQ(rows("SELECT m.Auto FROM System_Group g JOIN System_Group_Master m ON m.Group_Name = "
                 "g.Group_Name "
                 "WHERE g.System_Name = ? AND g.Group_Name <> 'Lab net'",
                 {station}),
            std::set<std::string>{"1"});

  std::ifstream file(work / "cvdLog.txt");
  std::string log((std::istreambuf_iterator<char>(file)), {});
  for (const char* entry :
       {"]\nStarting 'Add Subnet' thread completed.\n",
        "]\nDB entry successful. System: ALPHA Group: \n",
        "]\nDB entry successful. System: DELTA Group: \n",
        "]\nDB entry failed. System: BETA Group: \n", "]\nDB entry failed. System: GAMMA Group: \n",
        "]\nStarting to populate groups.\n", "]\n'Add Subnet' thread completed.\n"})
    EXPECT_NE(log.find(entry), std::string::npos) << entry << "\nin:\n" << log;
}

CVD_DB_TEST_ON_ALL_ENGINES(SubnetScanTest);

}  // namespace
