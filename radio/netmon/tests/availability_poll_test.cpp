// The availability poll against access points (snmpd) and a dead one: the NetAvail rows of a
// cycle, remotes found, filled in or dropped, and the log lines that say so.
#include <gtest/gtest.h>

#include "radio/netmon/availability_poller.h"
#include "radio/netmon/tests/network_fixture.h"

namespace {

using namespace cvd::radio;
using namespace cvd::radio::testing;

// Each case sets up simulated radios and Equipment rows, runs one cycle through Poll and then
// checks the stored rows and the log. AddRadio decides what answers on the network and Ostrel what
// the database knows, so a case can let the two disagree.
class AvailabilityPollTest : public RadioNetworkTest {
 protected:
  void Ostrel(std::int32_t id, const std::string& address, int role,
              const std::string& partner = "", const std::string& adminState = "") {
    AddEquipment({.equipmentId = id,
                  .ipAddress = address,
                  .category = kCategoryOstrel,
                  .role = role,
                  .partnerId = partner,
                  .administrativeState = adminState});
  }
  // Builds a fresh connection and poller for each call, with the fixture's short settings and an
  // interval of 10, which is the 10 after the R in the expected rows.
  int Poll() {
    CZarnDatabase database(log());
    std::string error;
    EXPECT_EQ(database.Connect("ZIRez", std::nullopt, std::nullopt, error), kDbSuccess) << error;
    AvailabilityPoller poller(database, log(), clock_, 10);
    poller.SetTimeout(kTimeoutMs);
    poller.SetRetries(kAttempts);
    return poller.RunAvailabilityPoll();
  }
  // The row must exist, since the query result is dereferenced unchecked.
  std::string PartnerOf(std::int32_t id) {
    return db().queryOne("SELECT PartnerID FROM Equipment WHERE EquipmentID = ?", {id})->text(0);
  }
};

TEST_P(AvailabilityPollTest, AnAccessPointWithTwoRemotesAndADeadOne) {
  AddRadio("127.0.0.11", AccessPointObjects("integer 2", {{"127.0.0.21", 2}, {"127.0.0.22", 5}}));
  Ostrel(10, "127.0.0.11", 5);
  Ostrel(11, "127.0.0.21", 1, "127.0.0.11");
  Ostrel(12, "127.0.0.22", 2, "127.0.0.11", "InService");
  Ostrel(13, "127.0.0.12", 5);  // no radio answers there
  Ostrel(14, "127.0.0.23", 1, "127.0.0.12");
  // Names the first access point but is not in service, so it gets no row and does not raise that
  // cell's 3 nodes.
  Ostrel(15, "127.0.0.24", 1, "127.0.0.11", "NotInService");
  // A radio of the other family is not polled here either, even with a partner that matches.
  AddEquipment({.equipmentId = 16,
                .ipAddress = "127.0.0.31",
                .category = kCategoryRyndel,
                .role = 1,
                .partnerId = "127.0.0.11"});

  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(NetAvailRows(), (std::vector<std::string>{
                                "10 A 127.0.0.11 R 10 3 0.667",
                                "13 A 127.0.0.12 R 10 2 0.000",
                                "10 E 127.0.0.11 R 10 1 1.000",
                                "11 E 127.0.0.21 R 10 1 1.000",
                                "12 E 127.0.0.22 R 10 1 0.000",
                                "13 E 127.0.0.12 R 10 1 0.000",
                                "14 E 127.0.0.23 R 10 1 0.000",
                                "0 N Ostrel Network R 10 5 0.400",
                            }));
  // Every row of the cycle carries the cycle's start as both times.
  EXPECT_EQ(db().queryOne("SELECT COUNT(*) FROM NetAvail WHERE BeginTime = ? AND EndTime = ?",
                          {"2024-07-06 23:59:59", "2024-07-06 23:59:59"})
                ->int32(0),
            8);
  EXPECT_EQ(CountLogLines("Poll FAILED for 127.0.0.12. Error Code = -6"), 1);
  EXPECT_EQ(CountLogLines("ERROR: Poll FAILED"), 0);  // a progress line, not an error
  EXPECT_EQ(CountLogLines("Remote 2> IPAddr=127.0.0.22, State=5"), 1);
  EXPECT_EQ(CountLogLines("Number of remotes = 2"), 1);
}

TEST_P(AvailabilityPollTest, RemotesAreFoundFilledInAndDropped) {
  // The first access point reports a remote without a partner and one the database lacks;
  // the second reports the same remote again, later; the third answers a count that is no
  // number.
  AddRadio(
      "127.0.0.11",
      AccessPointObjects("integer 3", {{"127.0.0.21", 3}, {"127.0.0.24", 2}, {"127.0.0.99", 2}}));
  // State 5 overrides the state 2 reported by the first access point, so radio 12 ends at 0.000,
  // while the first cell keeps the 1.000 it was given before.
  AddRadio("127.0.0.13", AccessPointObjects("integer 1", {{"127.0.0.24", 5}}));
  AddRadio("127.0.0.14", AccessPointObjects("string n/a", {{"127.0.0.26", 2}}));
  Ostrel(10, "127.0.0.11", 5);
  Ostrel(11, "127.0.0.21", 1, "127.0.0.11");
  Ostrel(12, "127.0.0.24", 4);
  Ostrel(13, "127.0.0.13", 5);
  Ostrel(14, "127.0.0.25", 1, "127.0.0.77");  // names no access point of the list
  Ostrel(15, "127.0.0.14", 5);
  Ostrel(16, "127.0.0.26", 2, "127.0.0.14");

  // The unknown remote and the unusable count do not show in the cycle's result, which reflects
  // database steps only.
  EXPECT_EQ(Poll(), 0);
  // Radio 14 was dropped before polling, which leaves 6 elements; 10, 11, 13 and 15 are up, so the
  // network stands at 4 / 6 = 0.667.
  EXPECT_EQ(NetAvailRows(), (std::vector<std::string>{
                                "10 A 127.0.0.11 R 10 3 1.000",
                                "13 A 127.0.0.13 R 10 2 0.500",
                                "15 A 127.0.0.14 R 10 2 0.500",
                                "10 E 127.0.0.11 R 10 1 1.000",
                                "11 E 127.0.0.21 R 10 1 1.000",
                                "12 E 127.0.0.24 R 10 1 0.000",
                                "13 E 127.0.0.13 R 10 1 1.000",
                                "15 E 127.0.0.14 R 10 1 1.000",
                                "16 E 127.0.0.26 R 10 1 0.000",
                                "0 N Ostrel Network R 10 6 0.667",
                            }));
  EXPECT_EQ(PartnerOf(12), "127.0.0.11");  // the first access point that reported it
  EXPECT_EQ(PartnerOf(11), "127.0.0.11");
  // Dropping a remote from the poll list leaves its database row as it was.
  EXPECT_EQ(PartnerOf(14), "127.0.0.77");
  EXPECT_EQ(CountLogLines("Removing remote <127.0.0.25> from poll list."), 1);
  EXPECT_EQ(CountLogLines("New remote found! AP=127.0.0.11, Remote=127.0.0.99. This remote does "
                          "not exist in Zarnox database. Availability data will not be collected "
                          "for this remote."),
            1);
  EXPECT_EQ(CountLogLines("Setting AP=127.0.0.11 for remote=127.0.0.24[12]"), 1);
  EXPECT_EQ(CountLogLines("Number of remotes = 0"), 1);
}

// The only radio is out of service, so the equipment query finds no records and the cycle ends
// before anything is polled, not even a network row being stored.
TEST_P(AvailabilityPollTest, NothingToPollStoresNothing) {
  Ostrel(10, "127.0.0.11", 5, "", "NotInService");
  EXPECT_EQ(Poll(), kDbNoRecords);
  EXPECT_TRUE(NetAvailRows().empty());
  EXPECT_EQ(CountLogLines("ERROR: Unable to get the equipment list to poll."), 1);
}

TEST_P(AvailabilityPollTest, AFailedSaveSkipsTheRestOfTheCycle) {
  AddRadio("127.0.0.11", AccessPointObjects("integer 1", {{"127.0.0.21", 2}}));
  Ostrel(10, "127.0.0.11", 5);
  // Has no partner, so the poll fills one in memory; that makes the final check of PartnerID
  // meaningful.
  Ostrel(11, "127.0.0.21", 1);
  // Equipment stays intact, so the cycle loads and polls normally and first fails when it saves
  // the elements.
  db().execute("DROP TABLE NetAvail");
  EXPECT_EQ(Poll(), kDbOperationFailed);
  EXPECT_EQ(CountLogLines("ERROR: Error in adding availability data for network elements."), 1);
  // The missing line shows that the cycle stopped at the first save and never tried the second.
  EXPECT_EQ(CountLogLines("Saving availability data for AP Cells and Network."), 0);
  EXPECT_EQ(PartnerOf(11), "");  // the partner is not written back after a failed save
}

CVD_DB_TEST_ON_ALL_ENGINES(AvailabilityPollTest);

}  // namespace
