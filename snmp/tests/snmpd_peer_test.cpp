// The session and the table walks against net-snmp's snmpd on a loopback port: get, getnext,
// getbulk and set, walks of real tables compared with what snmpbulkwalk prints, and the
// retransmissions that a stopped agent sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/hex_text.h"
#include "snmp/snmp_session.h"
#include "snmp/tests/snmpd_agent.h"
#include "snmp/tests/test_support.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::snmp {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Binding;
using testing::Snmpd;

// The entries differ on purpose: "third" has neither arguments nor output, and "fourth" has
// arguments but no output, so the walks also meet empty strings. Their number and names fix the
// row count and the index checked below.
const char kExtendLines[] =
    "extend first /bin/echo one two\n"
    "extend second /bin/echo 2\n"
    "extend third /bin/true\n"
    "extend fourth /bin/sh -c exit\n";

SnmpIpAddress Loopback() {
  SnmpIpAddress address;
  ParseIpv4Text("127.0.0.1", address);
  return address;
}

// A session on a loopback port and snmpd configured with the given lines.
class SnmpdTest : public ::testing::Test {
 protected:
  // agent_ is complete only once snmpd answers, so tests can send at once. The session waits 1000
  // ms for a reply and sends a request up to 3 times; its receive thread must run before the first
  // Ask.
  explicit SnmpdTest(const std::string& configLines) : agent_(dir_.path(), configLines) {
    session_.OpenSessionPort(testing::FreeLoopbackPort(), 1000, 3);
    session_.StartReceiveThread();
  }

  std::unique_ptr<SnmpPdu> Ask(std::uint8_t type, std::vector<SnmpVarbind> varbinds,
                               const char* community = "public", std::int32_t maxRep = 0) {
    SnmpPdu request;
    request.version = kSnmpVersion2c;
    request.community = community;
    request.pduType = type;
    // In a GetBulk the PDU's third number is max-repetitions, and this class keeps it in
    // errorIndex. Other types pass the default 0, which is what a request carries there. The
    // result is null when no reply came in time.
    request.errorIndex = maxRep;
    request.varbinds = std::move(varbinds);
    return session_.SendRequest(request, Loopback(), agent_.port());
  }

  // Reads snmpInPkts, the agent's count of received messages. The question is itself such a
  // message, so two calls differ by the traffic between them plus one. No reply gives 0, which
  // looks the same as a count of zero.
  std::uint32_t InPackets() {
    auto reply = Ask(kPduGetRequest, {Binding("1.3.6.1.2.1.11.1.0", kSyntaxNull)});
    return reply ? reply->varbinds.at(0).GetUnsigned() : 0;
  }

  // What snmpbulkwalk prints for each column, one "oid = value" line per object.
  std::vector<std::string> BulkWalkLines(const std::vector<std::string>& columns) {
    std::vector<std::string> lines;
    for (const std::string& column : columns) {
      // -On prints numeric OIDs, -OQ drops the type names and -Ot leaves TimeTicks as a plain
      // number. With no MIBs loaded, enumerated integers stay numbers too. AsPrinted builds the
      // same form, so options and function must change together.
      auto result = cvd::testing::RunProgram("/usr/bin/snmpbulkwalk",
                                             {"-v2c", "-c", "public", "-On", "-OQ", "-Ot", "-m", "",
                                              "-M", "/nonexistent", agent_.target(), column},
                                             {{"MIBS", ""},
                                              {"SNMPCONFPATH", dir_.path().string()},
                                              {"SNMP_PERSISTENT_DIR", dir_.path().string()}});
      // ASSERT_EQ cannot be used here, because a fatal assertion returns without a value. A failed
      // run is recorded and the collecting goes on.
      EXPECT_EQ(result.exitCode, 0) << result.err;
      std::istringstream in(result.out);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    // Text order, not OID order: row 10 comes before row 2. WalkLines sorts in the same way, which
    // makes the two lists comparable.
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // The order of these members matters. snmpd keeps its configuration, state and log in dir_, so
  // the directory must be created before agent_ and removed after it; session_ comes last and so
  // goes while the agent still exists.
  cvd::testing::TempDir dir_;
  Snmpd agent_;
  SnmpSession session_;
};

class SnmpdPeer : public SnmpdTest {
 protected:
  SnmpdPeer() : SnmpdTest(kExtendLines) {}
};

// Values long enough that replies outgrow a 4,096-byte buffer: a column of 100 strings of 70
// characters followed by a second such column (so a GetBulk near the end of the first column
// still comes back full), and 15 scalars of 300 characters.
const std::string kLongColumn = "1.3.6.1.4.1.32473.70.1.1.1";
const std::string kLongScalars = "1.3.6.1.4.1.32473.70.2";

// Builds the override lines for snmpd.conf. The second column's OID is the first with its final
// digit replaced by 2, which works only while the column number has one digit.
std::string LongValueLines() {
  std::string lines;
  for (const std::string& column :
       {kLongColumn, kLongColumn.substr(0, kLongColumn.size() - 1) + "2"}) {
    for (int row = 1; row <= 100; ++row) {
      std::string value = "row " + std::to_string(row) + " ";
      // Pads or cuts to exactly 70 characters: "row 7 " gets 64 letters v, "row 100 " gets 62. The
      // row number in front keeps the values distinct, so a swapped or repeated row shows up.
      value.resize(70, 'v');
      lines += "override ." + column + "." + std::to_string(row) + " octet_str \"" + value + "\"\n";
    }
  }
  for (int i = 1; i <= 15; ++i) {
    // Each scalar has a letter of its own, 'b' for 1 up to 'p' for 15. The test below rebuilds the
    // values with the same expression.
    lines += "override ." + kLongScalars + "." + std::to_string(i) + ".0 octet_str \"" +
             std::string(300, static_cast<char>('a' + i)) + "\"\n";
  }
  return lines;
}

class SnmpdLongValues : public SnmpdTest {
 protected:
  SnmpdLongValues() : SnmpdTest(LongValueLines()) {}
};

// A cell as snmpbulkwalk -On -OQ -Ot prints it.
std::string AsPrinted(const SnmpVarbind& cell) {
  std::string value;
  switch (cell.syntax()) {
    case kSyntaxInteger:
      value = std::to_string(cell.GetInteger());
      break;
    case kSyntaxObjectId:
      // GetText gives the OID without the leading dot that -On prints.
      value = "." + cell.GetText();
      break;
    case kSyntaxOctetString: {
      auto octets = cell.octets();
      // An empty string passes as printable and gives a pair of quotes with nothing between. One
      // octet outside 0x20 to 0x7E turns the whole value into hex.
      bool printable = std::all_of(octets.begin(), octets.end(),
                                   [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; });
      if (printable) {
        value = "\"" + std::string(octets.begin(), octets.end()) + "\"";
        break;
      }
      // As net-snmp prints a Hex-STRING: a blank after every byte.
      value = "\"" + HexBytes(octets, " ") + " \"";
      break;
    }
    default:
      // Counters, gauges and TimeTicks are unsigned; read as signed, values from 2^31 up would
      // print as negative.
      value = std::to_string(cell.GetUnsigned());
  }
  return "." + std::string(cell.oid()) + " = " + value;
}

std::vector<std::string> WalkLines(const SnmpTable& table) {
  std::vector<std::string> lines;
  for (const SnmpVarbind& cell : table.cells) {
    // A Null cell has no value to print, and snmpbulkwalk writes no line for an object that is not
    // there.
    if (cell.syntax() != kSyntaxNull) lines.push_back(AsPrinted(cell));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(SnmpdPeer, AnswersGetGetNextGetBulkAndSet) {
  auto get = Ask(kPduGetRequest, {Binding("1.3.6.1.2.1.1.1.0", kSyntaxNull)});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->pduType, kPduResponse);
  EXPECT_EQ(get->varbinds.at(0).syntax(), kSyntaxOctetString);
  EXPECT_FALSE(get->varbinds[0].GetText().empty());

  auto next = Ask(kPduGetNextRequest, {Binding("1.3.6.1.2.1.1", kSyntaxNull)});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->varbinds.at(0).oid(), "1.3.6.1.2.1.1.1.0");

  // One varbind and three repetitions give three successive objects from a single request.
  auto bulk = Ask(kPduGetBulkRequest, {Binding("1.3.6.1.2.1.1", kSyntaxNull)}, "public", 3);
  ASSERT_TRUE(bulk);
  ASSERT_EQ(bulk->VarbindCount(), 3u);
  EXPECT_EQ(bulk->varbinds[1].oid(), "1.3.6.1.2.1.1.2.0");
  EXPECT_EQ(bulk->varbinds[2].oid(), "1.3.6.1.2.1.1.3.0");

  // sysContact can be written only because the configuration has no syscontact line; with one,
  // snmpd makes the object read-only. The "public" community is read-only in any case, hence the
  // refusal first.
  SnmpVarbind contact = Binding("1.3.6.1.2.1.1.4.0", kSyntaxOctetString);
  contact.SetValue(std::string_view("ops on call"));
  auto refused = Ask(kPduSetRequest, {contact}, "public");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->errorStatus, 6);  // noAccess
  auto set = Ask(kPduSetRequest, {contact}, "private");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->errorStatus, 0);
  auto readBack = Ask(kPduGetRequest, {Binding("1.3.6.1.2.1.1.4.0", kSyntaxNull)});
  ASSERT_TRUE(readBack);
  EXPECT_EQ(readBack->varbinds.at(0).GetText(), "ops on call");
}

TEST_F(SnmpdPeer, WalksEqualWhatSnmpbulkwalkPrints) {
  const std::string config = "1.3.6.1.4.1.8072.1.3.2.2.1.";
  const std::vector<std::string> extendColumns = {config + "2",  config + "3", config + "4",
                                                  config + "5",  config + "6", config + "7",
                                                  config + "20", config + "21"};
  // ifTable's columns that do not move between two walks.
  const std::string ifEntry = "1.3.6.1.2.1.2.2.1.";
  const std::vector<std::string> ifColumns = {ifEntry + "1", ifEntry + "2", ifEntry + "3",
                                              ifEntry + "4", ifEntry + "6", ifEntry + "7"};
  for (const auto& columns : {extendColumns, ifColumns}) {
    const std::vector<std::string> expected = BulkWalkLines(columns);
    // Stops here on an empty result, since otherwise two empty lists would compare as equal.
    ASSERT_FALSE(expected.empty());
    // SNMPv1 has no GetBulk, so the two versions cannot use the same requests, yet must end with
    // the same cells.
    for (std::int32_t version : {kSnmpVersion1, kSnmpVersion2c}) {
      SnmpTable table;
      EXPECT_EQ(session_.WalkTable(table, version, "public", Loopback(), agent_.port(), columns),
                0);
      EXPECT_EQ(WalkLines(table), expected) << "version " << version;
      // Holds only if the table has no gaps, as WalkLines leaves Null cells out: four extend rows
      // by eight columns must match 32 printed lines.
      EXPECT_EQ(static_cast<std::size_t>(table.rows * table.columns), expected.size());
    }
    SnmpTable parallel;
    EXPECT_EQ(session_.WalkTableParallel(parallel, kSnmpVersion2c, "public", Loopback(),
                                         agent_.port(), columns, 4, 2),
              0);
    // Compared as sorted lines, so this checks which cells arrived and their values, not their
    // place in the table.
    EXPECT_EQ(WalkLines(parallel), expected);
  }
  // Four extend lines make four rows, in the agent's index order.
  SnmpTable table;
  // The version is the number on the wire, so 1 is SNMPv2c.
  ASSERT_EQ(session_.WalkTable(table, 1, "public", Loopback(), agent_.port(), extendColumns), 0);
  ASSERT_EQ(table.rows, 4);
  EXPECT_EQ(table.Cell(0, 0).GetText(), "/bin/echo");
  EXPECT_EQ(table.Cell(0, 1).GetText(), "one two");
  // The index is the name's length followed by its characters: 5, then 102.105.114.115.116.
  // Shorter names therefore sort first, and the rows come as first, third, fourth, second. Column
  // 0 is config + "2", the first one asked for, not the table's own numbering.
  EXPECT_EQ(table.Cell(0, 0).oid(), config + "2.5.102.105.114.115.116");  // "first"
}

TEST_F(SnmpdLongValues, WalksAndGetsOfLongValuesReadEveryReply) {
  const std::vector<std::string> expected = BulkWalkLines({kLongColumn});
  // Only the first column is walked. The second is there to fill the last GetBulk replies, and
  // none of its cells may end up in the result.
  ASSERT_EQ(expected.size(), 100u);
  for (std::int32_t version : {kSnmpVersion1, kSnmpVersion2c}) {
    SnmpTable table;
    EXPECT_EQ(
        session_.WalkTable(table, version, "public", Loopback(), agent_.port(), {kLongColumn}), 0)
        << "version " << version;
    EXPECT_EQ(WalkLines(table), expected) << "version " << version;
  }

  std::vector<SnmpVarbind> asked;
  for (int i = 1; i <= 15; ++i) {
    asked.push_back(Binding(kLongScalars + "." + std::to_string(i) + ".0", kSyntaxNull));
  }
  // The values alone take 15 * 300 = 4,500 octets, so the reply cannot fit in 4,096.
  auto reply = Ask(kPduGetRequest, asked);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->VarbindCount(), 15u);
  for (int i = 1; i <= 15; ++i) {
    EXPECT_EQ(reply->varbinds[i - 1].GetText(), std::string(300, static_cast<char>('a' + i)));
  }
}

TEST_F(SnmpdPeer, AStoppedAgentSeesExactlyTheTriesOfARequest) {
  // A session of its own with 300 ms and two tries. Late replies to it arrive at its port and do
  // not disturb session_, which asks for the counter.
  SnmpSession twoTries;
  twoTries.OpenSessionPort(testing::FreeLoopbackPort(), 300, 2);
  twoTries.StartReceiveThread();
  const std::uint32_t before = InPackets();
  // SIGSTOP halts the process but leaves its socket open, so the system queues the datagrams until
  // Resume. A fatal assertion between the two calls would leave the agent stopped.
  agent_.Pause();
  SnmpPdu request;
  request.version = kSnmpVersion2c;
  request.community = "public";
  request.pduType = kPduGetRequest;
  request.AddVarbind(Binding("1.3.6.1.2.1.1.5.0", kSyntaxNull));
  auto start = Clock::now();
  auto reply = twoTries.SendRequest(request, Loopback(), agent_.port());
  auto elapsed = Clock::now() - start;
  agent_.Resume();
  EXPECT_EQ(reply, nullptr);
  // Two waits of 300 ms make 600; the bound leaves 10 ms for timer inaccuracy.
  EXPECT_GE(elapsed, std::chrono::milliseconds(590));
  // The agent counts both transmissions once it runs again, then the question itself.
  EXPECT_EQ(InPackets() - before, 3u);
}

TEST_F(SnmpdPeer, TheProbeGetsSetsAndWalks) {
  const std::string probe = SNMPPROBE_PATH;
  const std::string port = std::to_string(agent_.port());
  auto set = cvd::testing::RunProgram(
      probe, {"-c", "private", "-p", port, "127.0.0.1", "set", "1.3.6.1.2.1.1.6.0", "s", "rack 4"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  // Numbers are decimal: a leading zero changes nothing.
  auto get =
      cvd::testing::RunProgram(probe, {"-p", "0" + port, "127.0.0.1", "get", "1.3.6.1.2.1.1.6.0"});
  EXPECT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(get.out, "1.3.6.1.2.1.1.6.0 = STRING: \"rack 4\"\n");
  auto walk = cvd::testing::RunProgram(
      probe, {"-v", "1", "-p", port, "127.0.0.1", "walk", "1.3.6.1.4.1.8072.1.3.2.2.1.3"});
  EXPECT_EQ(walk.exitCode, 0) << walk.err;
  // Column 3 holds the arguments of the extend entries, and "one two" belongs to "first".
  EXPECT_NE(walk.out.find("= STRING: \"one two\""), std::string::npos) << walk.out;
  auto missing = cvd::testing::RunProgram(
      probe, {"-p", port, "-t", "200", "-r", "1", "127.0.0.1", "get", "1.3.6.1.2.1.1.99.0"});
  // This text stands for an exception value inside a v2c reply. SNMPv1 has no such value, so the
  // probe must use a later version when -v is absent.
  EXPECT_EQ(missing.out, "1.3.6.1.2.1.1.99.0 = No Such Object\n");
  auto silent = cvd::testing::RunProgram(
      probe, {"-p", "9", "-t", "100", "-r", "1", "127.0.0.1", "get", "1.3.6.1.2.1.1.5.0"});
  // Exit code 1 means that no answer came, here from port 9, where no agent is expected; code 2
  // below means a command line that the probe does not accept.
  EXPECT_EQ(silent.exitCode, 1);
  auto usage = cvd::testing::RunProgram(probe, {"127.0.0.1", "fetch", "1.3"});
  EXPECT_EQ(usage.exitCode, 2);
}

}  // namespace
}  // namespace cvd::snmp
