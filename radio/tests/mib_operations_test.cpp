// GET, SET and table operations against snmpd as the radio, and against a relay fixture for
// the replies snmpd never sends; every case in a network namespace of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "radio/api/zarn_server_api.h"
#include "radio/tests/radio_agent.h"
#include "snmp/tests/fixture_agent.h"

namespace {

using namespace cvd::radio::testing;
using cvd::snmp::SnmpVarbind;
using cvd::snmp::testing::Answer;
using cvd::snmp::testing::FixtureAgent;
using cvd::snmp::testing::FixtureAnswer;
using cvd::snmp::testing::ResponseTo;

// Drives the C-style SNMP calls end to end and checks result codes, returned cells and what
// reached the radio. The RadioSnmp tests talk to a real snmpd loaded with kObjects, whose SET log
// shows which writes arrived. The RadioRelay test puts a scripted agent on the same port to give
// replies snmpd would not. Both fixtures enter a private network first, since they need port 161
// and loopback addresses of their own. Object arrays and counts are both input and output of the
// calls, so tests fill them with marker values and set the counts again before each call.
const std::string E = kEnterprise;

// Zeroing the struct and copying at most size − 1 characters keeps both texts terminated; longer
// input is cut off.
_smObj Obj(const std::string& oid, int type = 0, const std::string& value = "") {
  _smObj o{};
  std::strncpy(o.oid, oid.c_str(), sizeof o.oid - 1);
  std::strncpy(o.value, value.c_str(), sizeof o.value - 1);
  o.type = type;
  return o;
}

// Ten rows of a radio table; column 2 lacks instance 3.
std::string TableObjects() {
  std::string text;
  for (int row = 1; row <= 10; ++row) {
    text += E + ".9.1.1.1." + std::to_string(row) + " integer " + std::to_string(row * 10) + "\n";
    // Row 3 gets 30 in column 1 and nothing in column 2, a gap in the middle that shows whether
    // cells are placed by instance and not by arrival.
    if (row != 3)
      text += E + ".9.1.1.2." + std::to_string(row) + " string link" + std::to_string(row) + "\n";
  }
  return text;
}

// What a SET may write (snmpd asks for an object before it passes a SET of it on).
std::string WritableObjects() {
  std::string text;
  // The integer type here does not limit a SET: the tests also write addresses, strings and gauges
  // to these objects.
  for (int i = 1; i <= 7; ++i) text += E + ".5.3." + std::to_string(i) + ".0 integer 0\n";
  return text;
}

// E is defined earlier in this file and is therefore initialised before this string is built from
// it. The seven .5.2 objects stand in the order of the expected list in GetWritesEveryTypeAsText,
// so change both together.
const std::string kObjects = E + ".5.2.1.0 string Radio A\n" + E + ".5.2.2.0 integer -5\n" + E +
                             ".5.2.3.0 objectid .1.3.6.1.4.1.52173.2\n" + E +
                             ".5.2.4.0 ipaddress 10.0.0.5\n" + E + ".5.2.5.0 counter 4000000000\n" +
                             E + ".5.2.6.0 gauge 7\n" + E + ".5.2.7.0 timeticks 12345\n" +
                             WritableObjects() + TableObjects();

class RadioSnmp : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, so agent_ may stay null here.
    if (std::string why = EnterTestNetwork(); !why.empty()) GTEST_SKIP() << why;
    agent_ = std::make_unique<RadioAgent>(kObjects);
  }
  std::unique_ptr<RadioAgent> agent_;
};

TEST_F(RadioSnmp, GetWritesEveryTypeAsText) {
  std::vector<_smObj> objects;
  for (int i = 1; i <= 7; ++i) objects.push_back(Obj(E + ".5.2." + std::to_string(i) + ".0"));
  ASSERT_EQ(getMibObjects("127.0.0.1", objects.data(), 7, "public", 1000, 2), 1);
  // The numbers are the BER tags of the SNMP types, for example 2 for INTEGER, 4 for OCTET STRING
  // and 64 for IpAddress. The object identifier comes back without the leading dot it was
  // configured with.
  std::vector<std::pair<int, std::string>> expected = {
      {4, "Radio A"},   {2, "-5"},          {6, "1.3.6.1.4.1.52173.2"},
      {64, "10.0.0.5"}, {65, "4000000000"}, {66, "7"},
      {67, "12345"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(objects[i].type, expected[i].first) << i;
    EXPECT_STREQ(objects[i].value, expected[i].second.c_str()) << i;
    EXPECT_EQ(std::string(objects[i].oid), E + ".5.2." + std::to_string(i + 1) + ".0");
  }
}

TEST_F(RadioSnmp, SetWritesEachObjectConvertedByItsType) {
  // Leading blanks before a number are accepted, and text with no digits, such as "abc", is sent
  // as integer 0 and not refused.
  std::vector<_smObj> objects = {Obj(E + ".5.3.1.0", 2, "  -42"),
                                 Obj(E + ".5.3.2.0", 64, "192.0.2.1"),
                                 Obj(E + ".5.3.3.0", 4, "fw.bin"), Obj(E + ".5.3.4.0", 66, "9"),
                                 Obj(E + ".5.3.6.0", 2, "abc")};
  ASSERT_EQ(setMibObjects("127.0.0.1", objects.data(), 5, "private", 1000, 2), 1);
  std::vector<std::string> log = agent_->SetLog();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], E + ".5.3.1.0 integer -42");
  EXPECT_EQ(log[1], E + ".5.3.2.0 ipaddress 192.0.2.1");
  // Only the content is looked for, so the way the agent writes a string in its log does not
  // matter.
  EXPECT_NE(log[2].find("fw.bin"), std::string::npos);
  EXPECT_EQ(log[3], E + ".5.3.4.0 gauge 9");
  EXPECT_EQ(log[4], E + ".5.3.6.0 integer 0");
}

// Each number text written alone: a value that does not fit its type is refused with -3
// before anything is sent; one that fits is sent, as it was written, in decimal.
TEST_F(RadioSnmp, SetRefusesNumbersThatDoNotFitTheirType) {
  struct NumberCase {
    int type;
    const char* text;
    bool sent;
    // What the radio logs; snmpd hands unsigned values above 2^31 on as negative numbers, so
    // those are only counted (null).
    const char* arrives;
  };
  // The limits are tried from both sides: −2^31 to 2^31 − 1 for type 2, and 0 to 2^32 − 1 for
  // types 65 to 67. "010" must arrive as 10 and not as octal 8. 18446744073709551617 is 2^64 + 1,
  // which would pass as 1 if the conversion wrapped round.
  const NumberCase cases[] = {
      {2, "2147483647", true, "integer 2147483647"},
      {2, "-2147483648", true, "integer -2147483648"},
      {2, "010", true, "integer 10"},
      {2, "2147483648", false, nullptr},
      {2, "-2147483649", false, nullptr},
      {2, "3000000000", false, nullptr},
      {2, "99999999999999999999", false, nullptr},
      {66, "4294967295", true, nullptr},
      {66, "0", true, "gauge 0"},
      {66, "007", true, "gauge 7"},
      {66, "4294967296", false, nullptr},
      {66, "-1", false, nullptr},
      {65, " -5", false, nullptr},
      {67, "3000000000", true, nullptr},
      {67, "18446744073709551617", false, nullptr},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " \"" + c.text + "\"");
    // The log grows over all cases, so each case compares with the length just before its own
    // call.
    std::size_t logged = agent_->SetLog().size();
    _smObj object = Obj(E + ".5.3.5.0", c.type, c.text);
    EXPECT_EQ(setMibObjects("127.0.0.1", &object, 1, "private", 1000, 2), c.sent ? 1 : -3);
    std::vector<std::string> log = agent_->SetLog();
    // This has to be an ASSERT: log.back() below needs the entry to be there.
    ASSERT_EQ(log.size(), logged + (c.sent ? 1 : 0));
    if (c.arrives != nullptr) {
      EXPECT_EQ(log.back(), E + ".5.3.5.0 " + c.arrives);
    }
  }
}

// One call and the result it must give, without a relay in the way.
struct ResultCase {
  const char* name;
  std::function<int()> call;
  int expected;
};

TEST_F(RadioSnmp, ResultCodes) {
  // Being static, the object can be used by lambdas that capture nothing. Each case fills it again
  // before its call, so nothing carries over from the case before.
  static _smObj one;
  // The two cases that must time out wait 100 ms per attempt; the others get 2000 ms, so that a
  // slow answer is not mistaken for silence.
  std::vector<ResultCase> cases = {
      {"count 0",
       [] {
         one = Obj("1.3.6.1.2.1.1.1.0");
         return getMibObjects("127.0.0.1", &one, 0, "public", 2000, 2);
       },
       -3},
      {"null objects", [] { return setMibObjects("127.0.0.1", nullptr, 1, "private", 2000, 2); },
       -3},
      {"address out of range",
       [] {
         one = Obj("1.3.6.1.2.1.1.1.0");
         return getMibObjects("10.0.0.256", &one, 1, "public", 2000, 2);
       },
       -10},
      {"null address",
       [] {
         // A null address counts as a bad address, −10, whereas a null community below is a bad
         // argument, −3.
         one = Obj("1.3.6.1.2.1.1.1.0");
         return getMibObjects(nullptr, &one, 1, "public", 2000, 2);
       },
       -10},
      {"null community",
       [] {
         one = Obj("1.3.6.1.2.1.1.1.0");
         return getMibObjects("127.0.0.1", &one, 1, nullptr, 2000, 2);
       },
       -3},
      {"host name",
       [] {
         // These calls take dotted addresses only; a name is refused even if it could be resolved.
         one = Obj("1.3.6.1.2.1.1.1.0");
         return getMibObjects("localhost", &one, 1, "public", 2000, 2);
       },
       -10},
      {"noSuchName",
       [] {
         one = Obj(E + ".5.9.9.0");
         return getMibObjects("127.0.0.1", &one, 1, "public", 2000, 2);
       },
       -8},
      {"no agent",
       [] {
         one = Obj("1.3.6.1.2.1.1.1.0");
         return getMibObjects("127.0.0.9", &one, 1, "public", 100, 2);
       },
       -6},
      {"wrong community",
       [] {
         // With a wrong community the agent stays silent, so the caller sees the same −6 as for an
         // address without an agent.
         one = Obj("1.3.6.1.2.1.1.1.0");
         return getMibObjects("127.0.0.1", &one, 1, "nobody", 100, 1);
       },
       -6},
      {"bad oid text",
       [] {
         one = Obj("1.3.x.1");
         return getMibObjects("127.0.0.1", &one, 1, "public", 2000, 2);
       },
       -2},
      {"set BIT STRING",
       [] {
         // Types 3 and 5 are known but cannot be set, which gives −11. A settable type whose text
         // does not convert gives −2, as in the next two cases.
         one = Obj(E + ".5.3.1.0", 3, "1");
         return setMibObjects("127.0.0.1", &one, 1, "private", 2000, 2);
       },
       -11},
      {"set NULL",
       [] {
         one = Obj(E + ".5.3.1.0", 5, "");
         return setMibObjects("127.0.0.1", &one, 1, "private", 2000, 2);
       },
       -11},
      {"set bad IpAddress",
       [] {
         one = Obj(E + ".5.3.2.0", 64, "1.2.3");
         return setMibObjects("127.0.0.1", &one, 1, "private", 2000, 2);
       },
       -2},
      {"set bad OID value",
       [] {
         one = Obj(E + ".5.3.7.0", 6, "9.9");
         return setMibObjects("127.0.0.1", &one, 1, "private", 2000, 2);
       },
       -2},
      {"set read-only",
       [] {
         // This one is refused by the agent and not by the library; the code is the same −8 as for
         // a name that does not exist.
         one = Obj("1.3.6.1.2.1.1.1.0", 4, "x");
         return setMibObjects("127.0.0.1", &one, 1, "private", 2000, 2);
       },
       -8},
  };
  for (const ResultCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
  EXPECT_TRUE(agent_->SetLog().empty()) << "nothing refused may reach the radio";
}

TEST_F(RadioSnmp, AFixedPortHeldElsewhereFailsTheRequestKind) {
  int holder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  // The address stays zero, which is INADDR_ANY, so the port is taken on every local address.
  local.sin_family = AF_INET;
  local.sin_port = htons(12000);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  _smObj object = Obj("1.3.6.1.2.1.1.1.0");
  // A GET needs local port 12000 for itself; when it cannot bind it, the call fails with −2 and
  // does not fall back to another port.
  EXPECT_EQ(getMibObjects("127.0.0.1", &object, 1, "public", 2000, 2), -2);
  // Another kind has a port of its own.
  _smObj set = Obj(E + ".5.3.1.0", 2, "1");
  EXPECT_EQ(setMibObjects("127.0.0.1", &set, 1, "private", 2000, 2), 1);
  close(holder);
  // The port is bound anew for each call, so a GET works again as soon as the holder has gone.
  EXPECT_EQ(getMibObjects("127.0.0.1", &object, 1, "public", 2000, 2), 1);
}

// Threads 0 and 1 send GETs and compete for one local port, while thread 2 sends SETs from the
// other. All 45 calls must succeed, so a call that finds its port busy with another call of this
// process has to wait and not fail.
TEST_F(RadioSnmp, BackToBackCallsAlwaysBindTheirPort) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 3; ++t) {
    // t is captured by value because the loop changes it while the threads run; failures is shared
    // and therefore atomic.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        _smObj object = Obj(t == 2 ? E + ".5.3.1.0" : "1.3.6.1.2.1.1.5.0", 2, "1");
        int result = t == 2 ? setMibObjects("127.0.0.1", &object, 1, "private", 1000, 3)
                            : getMibObjects("127.0.0.1", &object, 1, "public", 1000, 3);
        if (result != 1) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(RadioSnmp, TableWithAHoleAndCapacities) {
  char c1[64], c2[64];
  std::snprintf(c1, sizeof c1, "%s.9.1.1.1", E.c_str());
  std::snprintf(c2, sizeof c2, "%s.9.1.1.2", E.c_str());
  // The null pointer ends the list of columns; columnCount only tells how many cells each row can
  // hold.
  char* columns[] = {c1, c2, nullptr};
  // The markers "untouched", 99 and "old" make any cell the call writes recognisable.
  std::vector<std::vector<_smObj>> storage(12, std::vector<_smObj>(2, Obj("untouched", 99, "old")));
  std::vector<_smObj*> rows;
  for (auto& r : storage) rows.push_back(r.data());

  // Room for 5 rows where the table has 10: the call gives −13, reports the 10 rows needed and
  // writes no cell, so a caller can allocate and ask again.
  int rowCount = 5, columnCount = 2;
  EXPECT_EQ(
      getMibTable("127.0.0.1", columns, rows.data(), &rowCount, &columnCount, "public", 1000, 2),
      -13);
  EXPECT_EQ(rowCount, 10);
  EXPECT_STREQ(storage[0][0].oid, "untouched");

  // Too few columns give −12, and both counts then hold the real size, 10 by 2.
  rowCount = 12, columnCount = 1;
  EXPECT_EQ(
      getMibTable("127.0.0.1", columns, rows.data(), &rowCount, &columnCount, "public", 1000, 2),
      -12);
  EXPECT_EQ(rowCount, 10);
  EXPECT_EQ(columnCount, 2);

  rowCount = 0, columnCount = 2;
  EXPECT_EQ(
      getMibTable("127.0.0.1", columns, rows.data(), &rowCount, &columnCount, "public", 1000, 2),
      -3);
  rowCount = 12;
  EXPECT_EQ(
      getMibTable("10.0.0.256", columns, rows.data(), &rowCount, &columnCount, "public", 1000, 2),
      -10);

  // The counts were overwritten or changed by the calls above and have to state the true capacity
  // again.
  rowCount = 12, columnCount = 2;
  ASSERT_EQ(
      getMibTable("127.0.0.1", columns, rows.data(), &rowCount, &columnCount, "public", 1000, 2),
      1);
  ASSERT_EQ(rowCount, 10);
  EXPECT_EQ(storage[1][1].type, 4);
  EXPECT_STREQ(storage[1][1].value, "link2");
  EXPECT_EQ(std::string(storage[1][1].oid), E + ".9.1.1.2.2");
  // A missing instance becomes type 5, NULL, with empty name and value, so the marker is cleared
  // and the rows below keep their places.
  EXPECT_EQ(storage[2][1].type, 5);  // the hole
  EXPECT_STREQ(storage[2][1].oid, "");
  EXPECT_STREQ(storage[2][1].value, "");
  EXPECT_EQ(storage[9][0].type, 2);
  EXPECT_STREQ(storage[9][0].value, "100");
  // Rows beyond the 10 found are left as they were, even though the capacity was 12.
  EXPECT_STREQ(storage[10][0].oid, "untouched");

  // A walk that gets no answer changes no count.
  agent_->Pause();
  rowCount = 12, columnCount = 2;
  // A silent agent gives −2 here, while the GET calls report a timeout as −6.
  EXPECT_EQ(
      getMibTable("127.0.0.1", columns, rows.data(), &rowCount, &columnCount, "public", 100, 1),
      -2);
  EXPECT_EQ(rowCount, 12);
  agent_->Resume();
}

// 60 rows of 70-character strings: each GetBulk reply is far over 4,096 bytes.
TEST_F(RadioSnmp, TableOfLongStringsIsReadWhole) {
  // The new table is added to a copy of kObjects, because SetObjects gets the complete text and
  // not an addition.
  std::string objects = kObjects;
  for (int row = 1; row <= 60; ++row) {
    std::string value = "link " + std::to_string(row) + " ";
    // Padding to 70 characters makes the strings alone 60 × 70 = 4,200 bytes. The row number in
    // front keeps each value distinct, so a lost or repeated row would show.
    value.resize(70, 'v');
    objects += E + ".9.3.1.1." + std::to_string(row) + " string " + value + "\n";
  }
  agent_->SetObjects(objects);
  std::string column = E + ".9.3.1.1";
  char* columns[] = {column.data(), nullptr};
  // There is one column, so each row is a single cell and each row pointer leads straight into
  // this vector; it must not be resized after the pointers are taken.
  std::vector<_smObj> cells(100);
  std::vector<_smObj*> rows;
  for (auto& cell : cells) rows.push_back(&cell);
  int rowCount = 100, columnCount = 1;
  ASSERT_EQ(
      getMibTable("127.0.0.1", columns, rows.data(), &rowCount, &columnCount, "public", 1000, 2),
      1);
  ASSERT_EQ(rowCount, 60);
  for (int row = 1; row <= 60; ++row) {
    std::string value = "link " + std::to_string(row) + " ";
    value.resize(70, 'v');
    EXPECT_STREQ(cells[row - 1].value, value.c_str()) << row;
  }
}

TEST_F(RadioSnmp, InterfaceTableAndSystemGroup) {
  std::vector<std::vector<_smObj>> storage(5, std::vector<_smObj>(14));
  std::vector<_smObj*> rows;
  for (auto& r : storage) rows.push_back(r.data());
  char address[] = "127.0.0.1", community[] = "public";

  int rowCount = 5;
  // An index of −1 asks for all interfaces; a positive one, as below, for that interface alone.
  ASSERT_EQ(getIfTable(address, rows.data(), &rowCount, -1, community, 1000, 2), 1);
  ASSERT_EQ(rowCount, 1);  // a fresh namespace has lo only
  EXPECT_STREQ(storage[0][1].value, "lo");
  // The 14 cells are a selection of the columns of ifTable and not its first 14: cell 3 holds
  // column 10 and cell 13 holds column 20.
  EXPECT_STREQ(storage[0][13].oid, "1.3.6.1.2.1.2.2.1.20.1");

  rowCount = 9;
  ASSERT_EQ(getIfTable(address, rows.data(), &rowCount, 1, community, 1000, 2), 1);
  EXPECT_EQ(rowCount, 1);
  EXPECT_STREQ(storage[0][3].oid, "1.3.6.1.2.1.2.2.1.10.1");
  EXPECT_EQ(storage[0][0].type, 2);
  EXPECT_STREQ(storage[0][0].value, "1");

  rowCount = 9;
  // No interface 3 exists, so the agent's refusal comes back as −8. The row count is still set to
  // 1 and the cells keep the names that were asked for.
  EXPECT_EQ(getIfTable(address, rows.data(), &rowCount, 3, community, 1000, 2), -8);
  EXPECT_EQ(rowCount, 1);
  EXPECT_STREQ(storage[0][13].oid, "1.3.6.1.2.1.2.2.1.20.3");
  EXPECT_EQ(getIfTable(address, nullptr, &rowCount, 3, community, 1000, 2), -3);

  char values[4][256] = {"a", "b", "c", "d"};
  ASSERT_EQ(getMIB2Config(address, values, community, 1000, 2), 1);
  EXPECT_STREQ(values[0], "Test radio");
  EXPECT_STREQ(values[1], "ops@example.org");
  EXPECT_STREQ(values[2], "Mast 4");
  EXPECT_STREQ(values[3], "1.3.6.1.4.1.52173.1");
  char untouched[4][256] = {"a", "b", "c", "d"};
  char nowhere[] = "127.0.0.9";
  // A failed request leaves the caller's four texts as they were.
  EXPECT_EQ(getMIB2Config(nowhere, untouched, community, 100, 1), -6);
  EXPECT_STREQ(untouched[0], "a");
}

// Replies snmpd never gives, from a relay of the test's own on port 161.
class RadioRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    // No RadioAgent is started in this fixture, since the relay itself has to bind port 161.
    if (std::string why = EnterTestNetwork(); !why.empty()) GTEST_SKIP() << why;
  }
};

SnmpVarbind Counter64(const std::string& oid) {
  SnmpVarbind v;
  v.SetOid(oid);
  v.SetSyntax(cvd::snmp::kSyntaxCounter64);
  // 2^40 does not fit in 32 bits, so the value cannot pass for an ordinary counter.
  v.SetValue64(1ull << 40);
  return v;
}

TEST_F(RadioRelay, MarkedShortAndUntypedReplies) {
  // The relay's handler captures mode by reference, so assigning it between two calls changes how
  // the next request is answered.
  enum Mode { OtherAddress, MissingVarbind, Counter64Third, Silent } mode = OtherAddress;
  FixtureAgent relay(
      [&](const cvd::snmp::SnmpPdu& request, int) -> std::vector<FixtureAnswer> {
        std::vector<SnmpVarbind> varbinds;
        for (std::size_t i = 0; i < request.varbinds.size(); ++i) {
          SnmpVarbind v = request.varbinds[i];
          v.SetSyntax(cvd::snmp::kSyntaxInteger);
          // Each value is its position plus one, so the second object is expected to read "2"
          // further down.
          v.SetValue32(static_cast<std::uint32_t>(i + 1));
          if (mode == Counter64Third && i == 2) v = Counter64(std::string(v.oid()));
          varbinds.push_back(v);
        }
        if (mode == MissingVarbind) varbinds.pop_back();
        // An empty list means that no reply is sent, and the caller runs into its timeout.
        if (mode == Silent) return {};
        return {Answer(ResponseTo(request, varbinds), 0, mode == OtherAddress)};
      },
      161);

  std::vector<_smObj> objects;
  for (int i = 0; i < 5; ++i)
    objects.push_back(Obj("1.3.6.1.2.1.1." + std::to_string(i + 1) + ".0", 0, "old"));
  EXPECT_EQ(getMibObjects("127.0.0.1", objects.data(), 5, "public", 200, 1), -7);
  _smObj set = Obj("1.3.6.1.2.1.1.5.0", 2, "1");
  EXPECT_EQ(setMibObjects("127.0.0.1", &set, 1, "private", 200, 1), -7);

  mode = MissingVarbind;
  // Four bindings answer five objects: the GET is refused as a whole with −9, and the texts stay
  // "old".
  EXPECT_EQ(getMibObjects("127.0.0.1", objects.data(), 5, "public", 200, 1), -9);
  EXPECT_EQ(setMibObjects("127.0.0.1", &set, 1, "private", 200, 1), 1)
      << "a SET reply's bindings are not examined";

  mode = Counter64Third;
  // Bindings are converted in order, up to the first type that is not supported. Objects 0 and 1
  // are already written, object 2 gets its type 70 but keeps its old text, and objects 3 and 4 are
  // not reached.
  EXPECT_EQ(getMibObjects("127.0.0.1", objects.data(), 5, "public", 200, 1), -11);
  EXPECT_EQ(objects[0].type, 2);
  EXPECT_STREQ(objects[1].value, "2");
  EXPECT_EQ(objects[2].type, 70);
  EXPECT_STREQ(objects[2].value, "old");
  EXPECT_EQ(objects[3].type, 0);
  EXPECT_STREQ(objects[4].value, "old");

  // Attempts are clamped to 1..9.
  mode = Silent;
  // The relay keeps the requests of the whole test, so only the increase tells how many attempts a
  // call made: 0 is raised to 1, and 12 is cut to 9.
  std::size_t before = relay.requests().size();
  EXPECT_EQ(getMibObjects("127.0.0.1", objects.data(), 1, "public", 10, 0), -6);
  EXPECT_EQ(relay.requests().size() - before, 1u);
  before = relay.requests().size();
  EXPECT_EQ(getMibObjects("127.0.0.1", objects.data(), 1, "public", 10, 12), -6);
  EXPECT_EQ(relay.requests().size() - before, 9u);
}

}  // namespace
