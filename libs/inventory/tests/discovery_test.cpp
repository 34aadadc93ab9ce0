// Discovery on a network map into the inventory tables, on every database engine.
#include "libs/inventory/discovery.h"

#include <gtest/gtest.h>

#include <set>

#include "db/testing/db_test.h"
#include "libs/inventory/tests/inventory_rows.h"
#include "libs/inventory/tests/test_network.h"
#include "platform/text/string_printf.h"
#include "testsupport/temp_dir.h"

namespace cvd::inventory {
namespace {

using testing::RecordingLog;

// The time at which the test clock starts. It is fixed, so stored times can be compared exactly.
constexpr std::time_t kFirstSeen = 1700000000;

// Uses the local zone, as the stored LogTime does, so the comparison holds in whatever zone the
// tests run.
std::string LocalText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Runs Discovery on a text network map against a real database. Rows are read back as strings with
// their columns joined by '|', and kept in sets because the queries ask for no order.
class DiscoveryTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip in the base ends only the base's function, so without this return the connect would
    // still run for a skipped case.
    if (IsSkipped()) return;
    ASSERT_TRUE(link_.connect());
    // Connecting writes log lines of its own. They are dropped so that cases can compare the whole
    // log.
    log_.clear();
  }

  // The clock reads now_ at each call, so a case can move the time after building the object. The
  // lambda holds the fixture's `this`, so it must not be called after the fixture is gone. A
  // negative netAccessMode makes the mode reader fail, which stands for a mode that cannot be
  // read.
  std::shared_ptr<Discovery> discovery(const std::string& map = testing::kOfficeMap,
                                       int netAccessMode = 0) {
    return std::make_shared<Discovery>(
        testing::MapNetwork(map), link_, log_, [this] { return now_; },
        [netAccessMode](unsigned char& mode) {
          if (netAccessMode < 0) return false;
          mode = static_cast<unsigned char>(netAccessMode);
          return true;
        },
        DiscoveryTiming{std::chrono::milliseconds(5)});
  }

  std::set<std::string> column(const std::string& sql, const std::vector<db::Param>& params = {}) {
    return testing::TableRows(db(), sql, params);
  }
  std::set<std::string> computers() {
    return column(
        "SELECT System_Name, System_Type, System_Description, IP_Address FROM System_Table");
  }
  std::set<std::string> members(const std::string& group) {
    return column("SELECT System_Name FROM System_Group WHERE Group_Name = ?", {group});
  }
  std::set<std::string> memberships() {
    return column("SELECT System_Name, Group_Name FROM System_Group");
  }
  std::set<std::string> groups() {
    return column(
        "SELECT m.Group_Name, m.Description, m.Auto, d.OS_Type, d.IP_Subnet, d.Domain FROM "
        "System_Group_Master m "
        "JOIN System_Group_Detail d ON d.Group_Name = m.Group_Name");
  }
  // The values 1, 'then' and 'old' are markers: a row that still shows 'old' has kept the
  // description it was given here.
  void addComputer(const std::string& name, int type, const std::string& address) {
    db().execute(
        "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, "
        "System_Description, "
        "IP_Address) VALUES (?, 1, 'then', ?, 'old', ?)",
        {name, type, address});
  }
  // The rule pairs an operating system type with a subnet, where 0 or "" leaves that half out;
  // nullopt gives a group without any rule. automatic = 1 marks a domain group.
  void addUserGroup(const std::string& name, std::optional<std::pair<int, std::string>> rule,
                    int automatic = 0) {
    testing::AddUserGroup(db(), name, std::move(rule), automatic);
  }

  RecordingLog log_;
  // Built from log_, so log_ has to be declared before it.
  DatabaseLink link_{log_};
  std::time_t now_ = kFirstSeen;
};

// A refresh asks one computer by name or address and stores its row, its domain's group and its
// membership. A second refresh must update that row instead of adding another.
TEST_P(DiscoveryTest, ARefreshStoresWhatTheComputerReportsAndKeepsTheFirstTime) {
  auto found = discovery();
  EXPECT_TRUE(found->refreshComputer("host1"));
  EXPECT_TRUE(found->refreshComputer("192.0.2.20"));  // by address: stored under its name
  EXPECT_EQ(computers(), (std::set<std::string>{"HOST1|10|Reception desk|192.0.2.10",
                                                "FILES|12|File server|192.0.2.20"}));
  auto row =
      db().queryOne("SELECT LogTicks, LogTime FROM System_Table WHERE System_Name = 'HOST1'");
  EXPECT_EQ(row->int64(0), kFirstSeen);
  EXPECT_EQ(row->text(1), LocalText(kFirstSeen));
  EXPECT_EQ(groups(), (std::set<std::string>{"SALES|Enterprise Domain|1|0||SALES"}));
  EXPECT_EQ(memberships(), (std::set<std::string>{"HOST1|SALES", "FILES|SALES"}));
  EXPECT_TRUE(log_.contains("DB entry successful. System: HOST1 Group: SALES\n"));
  EXPECT_TRUE(log_.contains("DB entry successful. Group: SALES\n"));

  // Later the computer has a new address and role and no comment: the description and the
  // first time stay.
  now_ = kFirstSeen + 3600;
  std::string changed = testing::kOfficeMap;
  // 24 is the length of the whole comment text, which leaves an empty line. find takes the first
  // match in the map, so these edits rely on HOST1 being the first computer with such lines; a
  // text that is not found would make replace throw.
  changed.replace(changed.find("comment = Reception desk"), 24, "");
  // 23 characters stop just before the line break, so the new type keeps its own line.
  changed.replace(changed.find("type = workstation | nt\n"), 23, "type = server_nt");
  changed.replace(changed.find("192.0.2.10"), 10, "192.0.2.11");
  // A new Discovery reads the changed map, while the database still holds the rows of the first
  // one.
  EXPECT_TRUE(discovery(changed)->refreshComputer("HOST1"));
  EXPECT_EQ(computers(), (std::set<std::string>{"HOST1|12|Reception desk|192.0.2.11",
                                                "FILES|12|File server|192.0.2.20"}));
  // The clock has moved on by 3600 seconds, so an update that rewrote LogTicks would show here.
  EXPECT_EQ(
      db().queryOne("SELECT LogTicks FROM System_Table WHERE System_Name = 'HOST1'")->int64(0),
      kFirstSeen);
  EXPECT_EQ(memberships().size(), 2u);
}

// refreshComputer returns true even when nothing was stored. In these cases the failure shows in
// the log alone, under the name in capitals and with an empty group.
TEST_P(DiscoveryTest, AComputerThatCannotBeResolvedOrAskedIsLoggedAndNotStored) {
  auto found = discovery();
  EXPECT_TRUE(found->refreshComputer("ghost"));     // listed, but without an address
  EXPECT_TRUE(found->refreshComputer("printer1"));  // a name, but no computer answers
  EXPECT_TRUE(found->refreshComputer("nosuch"));
  EXPECT_TRUE(computers().empty());
  EXPECT_EQ(log_.messages(),
            (std::vector<std::string>{"DB entry failed. System: GHOST Group: \n",
                                      "DB entry failed. System: PRINTER1 Group: \n",
                                      "DB entry failed. System: NOSUCH Group: \n"}));
}

TEST_P(DiscoveryTest, ASecondSnapshotAddsNoSecondRow) {
  auto found = discovery();
  ASSERT_TRUE(found->networkSnapshot());
  const auto firstComputers = computers();
  const auto firstGroups = groups();
  const auto firstMembers = memberships();
  // A snapshot stores what the domain listing gives without asking the computers: type 0, no
  // address and "-none-" as the description. GHOST is therefore stored here, although a refresh
  // cannot resolve it.
  EXPECT_EQ(firstComputers, (std::set<std::string>{"HOST1|0|-none-|", "FILES|0|-none-|",
                                                   "OLDBOX|0|-none-|", "GHOST|0|-none-|"}));
  // EMPTY gets its group although it has no computers. A domain without a description of its own
  // is stored as "Enterprise Domain".
  EXPECT_EQ(firstGroups,
            (std::set<std::string>{"SALES|Sales floor|1|0||SALES", "LAB|Enterprise Domain|1|0||LAB",
                                   "EMPTY|Enterprise Domain|1|0||EMPTY"}));
  EXPECT_EQ(firstMembers,
            (std::set<std::string>{"HOST1|SALES", "FILES|SALES", "OLDBOX|LAB", "GHOST|LAB"}));
  EXPECT_TRUE(log_.contains("Starting 'Network Snapshot'\n"));
  EXPECT_TRUE(log_.contains("DB entry successful. System: OLDBOX\n"));
  EXPECT_TRUE(log_.contains("DB entry successful. System: OLDBOX Group: LAB\n"));
  EXPECT_TRUE(log_.contains("'Network Snapshot' completed successfully\n"));

  log_.clear();
  ASSERT_TRUE(found->networkSnapshot());
  EXPECT_EQ(computers(), firstComputers);
  EXPECT_EQ(groups(), firstGroups);
  EXPECT_EQ(memberships(), firstMembers);
  // Comparing the whole log shows that the second run reports neither a success nor a failure for
  // the rows it already finds.
  EXPECT_EQ(log_.messages(),
            (std::vector<std::string>{"Starting 'Network Snapshot'\n",
                                      "'Network Snapshot' completed successfully\n"}));
}

TEST_P(DiscoveryTest, UserGroupsReceiveTheComputersOfTheirCriteria) {
  struct Computer {
    const char* name;
    int type;
    const char* address;
  } computers[] = {{"A", 2, ""},         {"B", 3, ""},          {"C", 13, ""},
                   {"D", 4, "10.0.5.7"}, {"E", 6, ""},          {"F", 10, "10.0.50.1"},
                   {"G", 11, ""},        {"H", 5, "192.0.2.9"}, {"I", 7, ""},
                   {"J", 8, ""},         {"K", 9, ""},          {"L", 12, ""},
                   {"M", 0, "10.0.5.8"}, {"N", 1, "10.0.6.1"}};
  for (const auto& c : computers) addComputer(c.name, c.type, c.address);
  addUserGroup("NoRule", std::nullopt);  // skipped; the groups after it still fill
  addUserGroup("Win9x", std::pair{2, ""});
  addUserGroup("Workstations", std::pair{4, ""});
  addUserGroup("Servers", std::pair{3, ""});  // any value but 0, 2 and 4
  // Both halves are set, and meeting either one is enough: E has only the type, M only the subnet,
  // and D has both but is stored once.
  addUserGroup("Both", std::pair{4, "10.0.5.0"});
  addUserGroup("Lab net", std::pair{0, "192.0.2.0"});
  addUserGroup("Discovered", std::pair{4, ""}, 1);  // a domain group is never filled
  db().execute(
      "INSERT INTO System_Group (System_Name, Group_Name) VALUES ('N', 'Win9x')");  // by hand

  auto found = discovery();
  found->store().populateManualGroups();
  found->store().populateManualGroups();  // memberships that exist are kept once

  EXPECT_EQ(members("NoRule"), std::set<std::string>{});
  // A, B and C have the types 2, 3 and 13. N has type 1 and is here only because it was added by
  // hand, so filling a group does not remove members that no longer fit.
  EXPECT_EQ(members("Win9x"), (std::set<std::string>{"A", "B", "C", "N"}));
  EXPECT_EQ(members("Workstations"), (std::set<std::string>{"D", "E", "F", "G"}));
  EXPECT_EQ(members("Servers"), (std::set<std::string>{"H", "I", "J", "K", "L"}));
  EXPECT_EQ(members("Both"), (std::set<std::string>{"D", "E", "F", "G", "M"}));
  // Type 0 in the rule does not select computers of type 0: M has that type and stays out, and H
  // enters by its address.
  EXPECT_EQ(members("Lab net"), (std::set<std::string>{"H"}));
  EXPECT_EQ(members("Discovered"), std::set<std::string>{});
  // The terms are Win9x, Workstations, Servers, Both and Lab net. A total of 19 after two runs
  // shows that no membership was doubled.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM System_Group")->int64(0), 4 + 4 + 5 + 5 + 1);
  EXPECT_EQ(log_.messages(),
            (std::vector<std::string>{
                "Starting to populate groups.\n", "Completed populating groups.\n",
                "Starting to populate groups.\n", "Completed populating groups.\n"}));
}

// The type mask chooses which computers of the domain are taken, and computers already stored keep
// their row as it is.
TEST_P(DiscoveryTest, AddingADomainStoresItsComputersOfTheAskedTypes) {
  addComputer("HOST1", 0, "");  // known already: only its membership is added
  auto found = discovery();
  // HOST1 is a workstation, so the server mask passes it over and it gets no membership yet.
  EXPECT_EQ(found->addDomain(netbrowse::server_type::kServerNt, "SALES"), 0);
  EXPECT_EQ(computers(),
            (std::set<std::string>{"HOST1|0|old|", "FILES|12|File server|192.0.2.20"}));
  EXPECT_EQ(members("SALES"), (std::set<std::string>{"FILES"}));
  EXPECT_EQ(
      db().queryOne("SELECT LogTicks FROM System_Table WHERE System_Name = 'FILES'")->int64(0),
      kFirstSeen);

  // The wider mask now reaches HOST1. Its row still reads type 0 and 'old', because adding a
  // domain does not refresh a known computer.
  EXPECT_EQ(found->addDomain(netbrowse::server_type::kAll, "SALES"), 0);
  EXPECT_EQ(computers(),
            (std::set<std::string>{"HOST1|0|old|", "FILES|12|File server|192.0.2.20"}));
  EXPECT_EQ(members("SALES"), (std::set<std::string>{"FILES", "HOST1"}));
  EXPECT_EQ(groups(), (std::set<std::string>{"SALES|Enterprise Domain|1|0||SALES"}));
  const auto logged = log_.messages();
  // FILES is met by both calls: the first adds its membership and logs a success, the second finds
  // it there and logs a failure. That line does not mean that anything was lost.
  EXPECT_EQ(
      std::count(logged.begin(), logged.end(), "DB entry successful. System: FILES Group: SALES\n"),
      1);
  EXPECT_EQ(
      std::count(logged.begin(), logged.end(), "DB entry failed. System: FILES Group: SALES\n"), 1);
  // The type code is printed as a signed number, so the mask kAll appears as -1.
  EXPECT_EQ(logged.back(),
            StringPrintf(
                "'Add Domain' thread completed for Domain: SALES and System Type Code: %d\n", -1));

  // A domain without computers, and one the network does not know, only get their group.
  EXPECT_EQ(found->addDomain(netbrowse::server_type::kAll, "EMPTY"), 0);
  EXPECT_EQ(found->addDomain(netbrowse::server_type::kAll, "NOWHERE"), 0);
  EXPECT_EQ(groups(), (std::set<std::string>{"SALES|Enterprise Domain|1|0||SALES",
                                             "EMPTY|Enterprise Domain|1|0||EMPTY",
                                             "NOWHERE|Enterprise Domain|1|0||NOWHERE"}));
  EXPECT_EQ(computers().size(), 2u);
}

// updateDomains always ends by filling the user groups in these cases; only mode 1 makes it walk
// the network and refresh computers first.
TEST_P(DiscoveryTest, TheNetworkUpdateWalksTheNetworkOnlyInAutomaticMode) {
  addComputer("LONER", 0, "");
  addUserGroup("Servers", std::pair{5, ""});
  // A failed read of the mode counts as manual mode, so an unreadable setting never starts a walk.
  // LONER could answer, but its row stays untouched.
  for (int mode : {0, -1}) {  // by hand, or unreadable
    log_.clear();
    EXPECT_EQ(discovery(testing::kOfficeMap, mode)->updateDomains(), 0);
    EXPECT_EQ(computers(), (std::set<std::string>{"LONER|0|old|"})) << mode;
    EXPECT_EQ(log_.messages(), (std::vector<std::string>{"Starting to populate groups.\n",
                                                         "Completed populating groups.\n",
                                                         "'Update Domains' thread completed.\n"}));
  }

  log_.clear();
  EXPECT_EQ(discovery(testing::kOfficeMap, 1)->updateDomains(), 0);
  // The snapshot adds the four computers of the domains, then the stored computers are asked. That
  // is how LONER, which no domain lists, gets its type and address. GHOST cannot be resolved and
  // keeps its snapshot row.
  EXPECT_EQ(computers(),
            (std::set<std::string>{"HOST1|10|Reception desk|192.0.2.10",
                                   "FILES|12|File server|192.0.2.20", "OLDBOX|3|-none-|10.0.5.7",
                                   "GHOST|0|-none-|", "LONER|9|old|192.0.2.30"}));
  // LONER had type 0 before this run and 9 after its refresh, so it can be a member only if the
  // groups are filled after the refreshes.
  EXPECT_EQ(members("Servers"), (std::set<std::string>{"FILES", "LONER"}));
  EXPECT_TRUE(log_.contains("DB entry failed. System: GHOST Group: \n"));
  EXPECT_TRUE(log_.contains("DB entry successful. System: LONER Group: \n"));
  EXPECT_EQ(log_.messages().back(), "'Update Domains' thread completed.\n");
}

TEST_P(DiscoveryTest, ASubnetScanStoresTheComputersWhoseAddressesHaveNames) {
  addUserGroup("Lab net", std::pair{0, "192.0.2.0"});
  // The temporary shared_ptr ends with this statement, so the running scan cannot count on the
  // caller to keep the Discovery alive.
  auto handle = discovery()->startAddSubnet("192.0.2");
  ASSERT_NE(handle, nullptr);
  // The scan works on the fixture's log_ and link_, so the case waits for its end before it reads
  // the results.
  ASSERT_EQ(handle->wait(std::chrono::minutes(2)), win32::kWaitObject0);
  EXPECT_EQ(handle->exitCode(), 0);
  // LONER was first stored by a refresh, so its empty comment stays empty; "-none-" comes with
  // rows that a snapshot inserts.
  EXPECT_EQ(computers(),
            (std::set<std::string>{"HOST1|10|Reception desk|192.0.2.10",
                                   "FILES|12|File server|192.0.2.20", "LONER|9||192.0.2.30"}));
  // The scanned computers are already members, so the user groups are filled after the scan has
  // stored their addresses.
  EXPECT_EQ(members("Lab net"), (std::set<std::string>{"HOST1", "FILES", "LONER"}));
  EXPECT_EQ(members("SALES"), (std::set<std::string>{"HOST1", "FILES"}));
  EXPECT_TRUE(log_.contains("DB entry failed. System: PRINTER1 Group: \n"));
  const auto logged = log_.messages();
  EXPECT_EQ(logged.front(), "Starting 'Add Subnet' thread completed.\n");
  EXPECT_EQ(logged.back(), "'Add Subnet' thread completed.\n");
}

// The name is matched without regard to case, and the first spelling stays in the row while the
// log shows the spelling of the call. An empty description is stored as "-none-".
TEST_P(DiscoveryTest, SystemDetailsAreInsertedOrUpdated) {
  auto found = discovery();
  found->store().updateSystemDetails({"DESK7", 6, "", "192.0.2.70"});
  EXPECT_EQ(computers(), (std::set<std::string>{"DESK7|6|-none-|192.0.2.70"}));
  found->store().updateSystemDetails({"desk7", 10, "", "192.0.2.71"});  // the same computer
  EXPECT_EQ(computers(), (std::set<std::string>{"DESK7|10|-none-|192.0.2.71"}));
  found->store().updateSystemDetails({"DESK7", 10, "Upstairs", "192.0.2.71"});
  EXPECT_EQ(computers(), (std::set<std::string>{"DESK7|10|Upstairs|192.0.2.71"}));
  EXPECT_EQ(log_.messages(), (std::vector<std::string>{"DB entry successful. System: DESK7\n",
                                                       "DB entry successful. System: desk7\n",
                                                       "DB entry successful. System: DESK7\n"}));
}

// TEST_P cases run only once their suite is instantiated, which this line does for the database
// engines.
CVD_DB_TEST_ON_ALL_ENGINES(DiscoveryTest);

TEST(DatabaseLink, AFailedConnectLeavesNoConnectionAndIsTriedAgain) {
  cvd::testing::TempDir odbcFolder;
  // Both variables point the ODBC driver manager at an empty folder, so no data source set up on
  // the machine can be found.
  cvd::testing::ScopedEnv sources("ODBCINI", (odbcFolder / "odbc.ini").string());
  cvd::testing::ScopedEnv drivers("ODBCSYSINI", odbcFolder.path().string());
  RecordingLog log;
  DatabaseLink link(log, "cvd_no_such_source");
  EXPECT_FALSE(link.connect());
  // The log below shows the environment set up once but a handle opened twice: a retry keeps the
  // environment and takes a new connection handle.
  EXPECT_FALSE(link.connect());
  // Without a connection the work is refused, and the log gains no line for it.
  EXPECT_FALSE(link.run([](db::Connection&) {}));
  // The failed connects left no open connection, so closing reports the environment alone.
  link.close();
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"DB environment handle set up.\n", "Opened DB handle.\n",
                                      "Failed to connect to DB.\n", "Opened DB handle.\n",
                                      "Failed to connect to DB.\n",
                                      "Handle to DB environment closed.\n"}));
}

}  // namespace
}  // namespace cvd::inventory
