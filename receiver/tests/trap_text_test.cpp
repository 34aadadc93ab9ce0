// Binding values as text, generic trap names, the agent-trap layouts and the queue's bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "db/testing/db_test.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/agent_traps.h"
#include "receiver/core/trap_datagram.h"
#include "receiver/core/trap_processing.h"
#include "receiver/core/trap_thread.h"
#include "receiver/core/varbind_text.h"
#include "receiver/syslog/syslog_thread.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/trap_encodings.h"
#include "testsupport/loopback_port.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::receiver {
namespace {

using cvd::testing::SendToLoopback;
using testing::LoggedDropLines;
using testing::LoggedDrops;
using testing::LoggedSum;

using ::testing::EndsWith;
using ::testing::HasSubstr;

snmp::SnmpVarbind Binding(const std::string& oid, std::uint8_t syntax, std::uint64_t number,
                          const std::string& text = {}) {
  snmp::SnmpVarbind varbind;
  varbind.SetOid(oid);
  varbind.SetSyntax(syntax);
  varbind.SetValue64(number);
  if (!text.empty()) varbind.SetValue(text);
  return varbind;
}

snmp::SnmpVarbind Text(const std::string& text) {
  snmp::SnmpVarbind varbind;
  varbind.SetOid("1.3.6.1.4.1.32473.1.10.1.1");
  varbind.SetSyntax(snmp::kSyntaxOctetString);
  varbind.SetValue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return varbind;
}

snmp::SnmpVarbind Integer(std::int32_t value) {
  return Binding("1.3.6.1.4.1.32473.1.10.1.2", snmp::kSyntaxInteger,
                 static_cast<std::uint32_t>(value));
}

TEST(ValueTextTest, WritesEachSyntaxAsTheReceiverStoresIt) {
  snmp::SnmpVarbind address;
  address.SetOid("1.3.6.1.2.1.4.20.1.1");
  address.SetSyntax(snmp::kSyntaxIpAddress);
  snmp::SnmpIpAddress parsed;
  snmp::ParseIpv4Text("10.1.2.3", parsed);
  address.SetIpAddress(parsed);
  struct Case {
    snmp::SnmpVarbind varbind;
    std::string text;
  } cases[] = {
      {Integer(-5), "-5"},
      {Binding("1.3.6.1.2.1.2.2.1.10.1", snmp::kSyntaxCounter32, 4294967295u), "4294967295"},
      {Binding("1.3.6.1.2.1.1.3.0", snmp::kSyntaxTimeTicks, 12345), "12345"},
      {Binding("1.3.6.1.2.1.31.1.1.1.6.1", snmp::kSyntaxCounter64, 18446744073709551615ull),
       "18446744073709551615"},
      {Binding("1.3.6.1.2.1.1.2.0", snmp::kSyntaxObjectId, 0, "1.3.6.1.4.1.32473"),
       "1.3.6.1.4.1.32473"},
      {address, "10.1.2.3"},
      {Text("it's up"), "it s up"},
      {Text(std::string("\x00\x1a\xff", 3)), "00 1A FF"},
      {Text("caf\xc3\xa9\ttab"), "caf\xc3\xa9\ttab"},
      {Binding("1.3.6.1.2.1.1.1.0", snmp::kSyntaxNull, 0), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueText(c.varbind), c.text) << c.varbind.oid();
  }
  EXPECT_EQ(ValueText(Text(std::string(2000, 'a'))).size(), kMaxValueText);
}

TEST(GenericTrapNameTest, NamesTheSevenCodes) {
  EXPECT_STREQ(GenericTrapName(0), "coldStart");
  EXPECT_STREQ(GenericTrapName(4), "authenticationFailure");
  EXPECT_STREQ(GenericTrapName(6), "enterpriseSpecific");
  EXPECT_STREQ(GenericTrapName(7), "Unknown");
  EXPECT_STREQ(GenericTrapName(-1), "Unknown");
}

TEST(VarbindsTextTest, WithoutAStoreEveryBindingIsNumbered) {
  TrapRecord record;
  EXPECT_EQ(VarbindsText(record, nullptr), "");
  record.varbinds = {{"1.3.6.1.2.1.2.2.1.1.5", 2, "5"}, {"1.3.6.1.2.1.2.2.1.8.5", 2, "2"}};
  EXPECT_EQ(VarbindsText(record, nullptr), "vb1=5, vb2=2");
}

TEST(VarbindsTextTest, ABindingThatDoesNotFitIsCutAndEndsTheText) {
  TrapRecord record;
  for (int i = 0; i < 200; ++i)
    record.varbinds.push_back({"1.3.6.1.4.1.9", 4, std::string(40, 'x')});
  std::string text = VarbindsText(record, nullptr);
  EXPECT_LE(text.size(), kMaxVarbindsText);
  EXPECT_GE(text.size(), kMaxVarbindsText - 20);
  EXPECT_THAT(text, ::testing::Not(EndsWith(", ")));

  // One value longer than the description: its beginning is kept, not an empty text.
  const std::string cyrillic = "\xD0\x96";
  std::string longValue;
  for (int i = 0; i < 600; ++i) longValue += cyrillic;  // 1200 bytes
  record.varbinds = {{"1.3.6.1.4.1.9.1", 4, longValue}, {"1.3.6.1.4.1.9.2", 2, "5"}};
  text = VarbindsText(record, nullptr);
  EXPECT_THAT(text, ::testing::StartsWith("vb1=" + cyrillic + cyrillic));
  EXPECT_GE(text.size(), 1000u);
  EXPECT_LE(text.size(), kMaxVarbindsText);
  EXPECT_EQ((text.size() - 4) % 2, 0u);  // whole characters only
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("vb2")));
}

TEST(TrapRecordTest, CommunityControlBytesAreEscapedAndLongTextsCutByCharacters) {
  const std::string cyrillic = "\xD0\x96";
  const auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  struct Case {
    std::string community, stored;
  } cases[] = {
      {"public", "public"},
      {"pub\x1b[2Jlic", "pub\\x1B[2Jlic"},
      {std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {std::string("pub\0lic", 7), "pub\\x00lic"},
      // C1 controls as UTF-8, and the stray bytes that would become them in the database.
      {"pub\xC2\x85lic\xC2\x9B", "pub\\x85lic\\x9B"},
      {"a\xC2\x80\xC2\x9F\x81\x9D", "a\\x80\\x9F\\x81\\x9D"},
      // Not controls: a no-break space, and a stray byte that reads as a printable character.
      {"a\xC2\xA0"
       "b\x80",
       "a\xC2\xA0"
       "b\xE2\x82\xAC"},
      {"tab\there", "tab\there"},
      {repeat(cyrillic, 200), repeat(cyrillic, 200)},
      {repeat(cyrillic, 300), repeat(cyrillic, 255)},
  };
  for (const Case& c : cases) {
    snmp::SnmpPdu trap;
    trap.community = c.community;
    EXPECT_EQ(TrapProcessor::MakeTrapRecord(trap).community, c.stored) << c.community;
  }
}

TEST(AgentTrapTest, ReadsSystemInformationByPosition) {
  snmp::SnmpPdu pdu;
  pdu.varbinds = {Integer(1), Text("x"),      Text("HOST'1"),
                  Integer(3), Text("Debian"), Text("10.0.0.7")};
  auto record = ExtractSysInfo(pdu, 1700000000);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->systemName, "HOST 1");
  EXPECT_EQ(record->systemType, 3);
  EXPECT_EQ(record->systemDescription, "Debian");
  EXPECT_EQ(record->ipAddress, "10.0.0.7");
  EXPECT_EQ(record->logTicks, 1700000000);
  EXPECT_EQ(record->logTime, LocalTimeText(1700000000));
  pdu.varbinds[3] = Text("3");
  EXPECT_FALSE(ExtractSysInfo(pdu, 0));
}

TEST(AgentTrapTest, ReadsAnEventWithAndWithoutItsExtendedText) {
  snmp::SnmpPdu pdu;
  pdu.varbinds = {Integer(77), Integer(0),          Text("t"),    Text("HOST1"),
                  Integer(3),  Integer(2),          Text("Disk"), Integer(4),
                  Integer(51), Text("a long text"), Text("bob"),  Text("HOME")};
  auto twelve = ExtractWinEvent(pdu, 5);
  ASSERT_TRUE(twelve);
  EXPECT_EQ(twelve->recordNumber, 77);
  EXPECT_EQ(twelve->computer, "HOST1");
  EXPECT_EQ(twelve->logType, 3);
  EXPECT_EQ(twelve->eventType, 2);
  EXPECT_EQ(twelve->source, "Disk");
  EXPECT_EQ(twelve->category, 4);
  EXPECT_EQ(twelve->eventId, 51);
  EXPECT_EQ(twelve->description, "a long text");
  EXPECT_EQ(twelve->user, "bob");
  EXPECT_EQ(twelve->domain, "HOME");
  EXPECT_FALSE(twelve->extDescription);

  pdu.varbinds.push_back(Text(std::string(600, 'e')));
  auto thirteen = ExtractWinEvent(pdu, 5);
  ASSERT_TRUE(thirteen);
  EXPECT_EQ(thirteen->extDescription, std::string(600, 'e'));

  pdu.varbinds.resize(12);
  pdu.varbinds[11] = Integer(1);
  EXPECT_FALSE(ExtractWinEvent(pdu, 5));
}

class QueueTest : public ::testing::Test {
 protected:
  QueueTest() { log_.setFile(dir_ / "trapsinklog.txt"); }
  std::string Log() const {
    std::ifstream in(dir_ / "trapsinklog.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Starts a trap thread on a free loopback port that hands its traps to `queue`, and waits
  // until it listens.
  void StartTrapThread(std::optional<TrapThread>& thread, QwrxConfig& config,
                       const PacingClock& clock, ActionQueue& queue,
                       std::size_t datagramBound = snmp::kDatagramQueueBound) {
    ResetConfig(config);
    config.trapsPort = cvd::testing::FreeLoopbackPort();
    thread.emplace(config, log_, queue, clock, datagramBound);
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(cvd::testing::WaitUntil(
        [&] { return Log().find("Listening for traps.") != std::string::npos; },
        std::chrono::seconds(60)));
  }
  cvd::testing::TempDir dir_;
  ReceiverLog log_;
};

TEST_F(QueueTest, EveryRefusedTrapIsCountedInAFewLines) {
  ActionQueue queue;
  std::optional<TrapProcessor> processor(std::in_place, log_, queue);
  snmp::SnmpPdu trap;
  trap.pduType = snmp::kPduTrapV1;
  processor->processAllTraps(trap);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_THAT(Log(), HasSubstr("[RXWINTRAPS] Line 240::Dropped Trap...no buffers: 1 traps "
                               "dropped.\n"));

  queue.setAccepting(true);
  for (std::size_t i = 0; i < kActionQueueBound; ++i) {
    trap.errorIndex = static_cast<std::int32_t>(i);
    processor->processAllTraps(trap);
  }
  EXPECT_EQ(queue.size(), kActionQueueBound);
  EXPECT_THAT(Log(), ::testing::Not(HasSubstr("size overrun")));
  // A storm beyond the bound: every refused trap is counted, in a few lines only.
  constexpr std::uint64_t kStorm = 5000;
  for (std::uint64_t i = 0; i < kStorm; ++i) processor->processAllTraps(trap);
  EXPECT_EQ(queue.size(), kActionQueueBound);
  processor.reset();  // tells what it still holds
  // One loss, one count: the drop lines of the whole log add up to the refused traps.
  const LoggedDropLines drops = LoggedDrops(Log());
  EXPECT_EQ(drops.sum, kStorm + 1) << Log();
  EXPECT_THAT(drops.unknown, ::testing::IsEmpty());
  EXPECT_LE(drops.lines, 5);
  for (std::size_t i = 0; i < 3; ++i) {
    auto item = queue.take(std::chrono::milliseconds(0));
    ASSERT_TRUE(item);
    EXPECT_EQ(std::get<TrapRecord>(item->record).specificTrap, static_cast<std::int32_t>(i));
  }
}

TEST_F(QueueTest, TrapsSentAreTrapsQueuedPlusTrapsLoggedAsDropped) {
  // A queue that takes 100 items and a consumer that takes none: the rest of the traps sent to
  // the trap thread must all be told in the log, whether the action queue refused them or the
  // trap port's own receive queue (small here, and filled by bursts) dropped them.
  struct Case {
    std::uint64_t burst;
    std::size_t datagramBound;
  };
  for (const Case& c : {Case{1, snmp::kDatagramQueueBound}, Case{30, 4}}) {
    SCOPED_TRACE(c.burst);
    std::filesystem::remove(dir_ / "trapsinklog.txt");
    QwrxConfig config;
    PacingClock clock;
    ActionQueue queue(100);
    queue.setAccepting(true);
    std::optional<TrapThread> thread;
    StartTrapThread(thread, config, clock, queue, c.datagramBound);
    if (HasFatalFailure()) return;

    snmp::SnmpPdu trap;
    trap.pduType = snmp::kPduTrapV1;
    trap.community = "public";
    trap.enterprise = "1.3.6.1.4.1.9";
    trap.errorStatus = 6;
    const std::vector<std::vector<std::uint8_t>> burst(c.burst, trap.EncodePdu());
    constexpr std::uint64_t kSent = 150;
    for (std::uint64_t sent = 0; sent < kSent;) {
      SendToLoopback(config.trapsPort, burst);
      sent += c.burst;
      // A burst fits the socket buffer, so the kernel drops none: only our own drops count.
      ASSERT_TRUE(cvd::testing::WaitUntil(
          [&] {
            return queue.size() + thread->droppedTraps() + thread->droppedDatagrams() == sent;
          },
          std::chrono::seconds(60)));
    }
    const std::uint64_t socketDrops = thread->droppedDatagrams();
    thread.reset();  // tells what it still holds
    // Every drop line of the log, whatever its path (the trap port's queue, the action queue
    // full before or after a trap was read), each loss once.
    const LoggedDropLines drops = LoggedDrops(Log());
    EXPECT_EQ(queue.size() + drops.sum, kSent) << Log();
    EXPECT_THAT(drops.unknown, ::testing::IsEmpty());
    EXPECT_EQ(queue.size(), std::min<std::uint64_t>(100, kSent - socketDrops));
    if (c.burst == 1) {
      EXPECT_EQ(socketDrops, 0u);
    }
    EXPECT_LE(drops.lines, 10);
  }
}

// A run of datagrams taken together by the trap thread: traps are queued whole and in order
// until the action queue is full and counted as dropped after that; a datagram that is no
// SNMP message and a request among them are passed over as they would be alone.
TEST_F(QueueTest, ARunOfDatagramsIsHandledInOrderUpToTheFullQueue) {
  QwrxConfig config;
  PacingClock clock;
  ActionQueue queue(3);
  queue.setAccepting(true);
  std::optional<TrapThread> thread;
  StartTrapThread(thread, config, clock, queue);
  if (HasFatalFailure()) return;

  auto trap = [](std::int32_t specific) {
    snmp::SnmpPdu pdu;
    pdu.pduType = snmp::kPduTrapV1;
    pdu.community = "public";
    pdu.enterprise = "1.3.6.1.4.1.9.9.41";
    pdu.errorStatus = 6;
    pdu.errorIndex = specific;
    pdu.varbinds.push_back(Binding("1.3.6.1.2.1.2.2.1.1.7", snmp::kSyntaxInteger, 7));
    pdu.varbinds.push_back(Text("link " + std::to_string(specific)));
    return pdu.EncodePdu();
  };
  snmp::SnmpPdu get;
  get.pduType = snmp::kPduGetRequest;
  get.community = "public";
  const std::vector<std::vector<std::uint8_t>> run = {
      trap(0), {0x30, 0x03, 0x02, 0x01}, trap(1), get.EncodePdu(), trap(2), trap(3), trap(4),
      trap(5)};
  SendToLoopback(config.trapsPort, run);
  ASSERT_TRUE(cvd::testing::WaitUntil([&] { return queue.size() + thread->droppedTraps() == 6; },
                                      std::chrono::seconds(60)));
  thread.reset();

  EXPECT_EQ(queue.size(), 3u);
  for (std::int32_t specific = 0; specific < 3; ++specific) {
    auto item = queue.take(std::chrono::milliseconds(0));
    ASSERT_TRUE(item);
    const auto& record = std::get<TrapRecord>(item->record);
    EXPECT_EQ(record.specificTrap, specific);
    ASSERT_EQ(record.varbinds.size(), 2u);
    EXPECT_EQ(record.varbinds[1].value, "link " + std::to_string(specific));
    // The item carries the message itself, bindings and all, for the viewers' copy.
    EXPECT_EQ(item->pdu.errorIndex, specific);
    EXPECT_EQ(item->pdu.enterprise, "1.3.6.1.4.1.9.9.41");
    EXPECT_EQ(item->pdu.varbinds.size(), 2u);
  }
  // The queue was full before the last three were read: they cost no decoding, and are told
  // as any trap the full queue refused, in one line when the thread took the whole run at
  // once, else the first at once and the rest at the thread's stop.
  const std::string log = Log();
  EXPECT_EQ(LoggedSum(log, "::Dropped Trap...no buffers: "), 3u) << log;
  EXPECT_EQ(LoggedDrops(log).sum, 3u + 1 + 1) << log;  // with the request and the non-message
  EXPECT_THAT(Log(), HasSubstr("::Rxed Unaccepted Request Type 160: 1 SNMPv1 messages refused.\n"));
  EXPECT_THAT(Log(),
              HasSubstr("::Dropped 1 datagrams on the trap port that are no SNMP message.\n"));
}

// What the trap thread takes from the bytes beside the SNMP library: a trap another receiver
// forwarded is counted and goes no further; a community is stored whole, past a zero byte.
TEST_F(QueueTest, AForwardedTrapIsIgnoredAndACommunityIsKeptWhole) {
  QwrxConfig config;
  PacingClock clock;
  ActionQueue queue;
  queue.setAccepting(true);
  std::optional<TrapThread> thread;
  StartTrapThread(thread, config, clock, queue);
  if (HasFatalFailure()) return;

  snmp::SnmpPdu trap;
  trap.pduType = snmp::kPduTrapV1;
  trap.community = std::string("pub\0lic", 7);
  trap.enterprise = "1.3.6.1.4.1.9";
  trap.errorStatus = 6;
  const std::vector<std::uint8_t> zeroInside = trap.EncodePdu();
  trap.community = "public";
  SendToLoopback(config.trapsPort, {MarkForwarded(trap.EncodePdu()), zeroInside});
  ASSERT_TRUE(cvd::testing::WaitUntil([&] { return queue.size() == 1; }, std::chrono::seconds(60)));
  thread.reset();
  auto item = queue.take(std::chrono::milliseconds(0));
  ASSERT_TRUE(item);
  EXPECT_EQ(std::get<TrapRecord>(item->record).community, "pub\\x00lic");
  EXPECT_EQ(LoggedSum(Log(), "::Ignored traps forwarded by a receiver: "), 1u);
}

// Datagrams cut short anywhere, sent to the trap port and to the syslog port: both read on.
// On the trap port a cut trap is no SNMP message, on the syslog port it is a message's text;
// on both a cut forwarded trap that still shows its mark is one forwarded, and a whole trap
// sent after them all arrives.
TEST_F(QueueTest, DatagramsCutShortAnywhereLeaveBothPortsReading) {
  using testing::Bytes;
  const Bytes plain = testing::EncodeTrap(testing::LegalTrapEncodings().front(), "after the cuts");
  const Bytes marked = MarkForwarded(plain);
  std::vector<Bytes> datagrams;
  for (const Bytes* whole : {&plain, &marked}) {
    for (std::size_t length = 1; length < whole->size(); ++length)
      datagrams.emplace_back(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(length));
  }
  const std::uint64_t forwarded = marked.size() - testing::GenericMarkEnd(marked);
  const std::uint64_t others = datagrams.size() - forwarded;
  datagrams.push_back(plain);

  log_.setLevel(3);  // the syslog thread says when it listens
  QwrxConfig config;
  PacingClock clock;
  ActionQueue traps;
  traps.setAccepting(true);
  std::optional<TrapThread> trapThread;
  StartTrapThread(trapThread, config, clock, traps);
  if (HasFatalFailure()) return;
  // The syslog thread looks for the database once as it starts: in a folder of the test's own.
  db::testing::PrepareOdbcFolder(dir_.path());
  cvd::testing::ScopedEnv odbcSysIni("ODBCSYSINI", dir_.path().string());
  cvd::testing::ScopedEnv odbcIni("ODBCINI", (dir_ / "odbc.ini").string());
  config.syslogPort = cvd::testing::FreeLoopbackPort();
  ActionQueue messages;
  messages.setAccepting(true);
  std::optional<SyslogThread> syslogThread(std::in_place, config, log_, messages, clock);
  ASSERT_TRUE(syslogThread->start());
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] { return Log().find("Listening for syslog messages.") != std::string::npos; },
      std::chrono::seconds(60)));

  SendToLoopback(config.trapsPort, datagrams);
  SendToLoopback(config.syslogPort, datagrams);
  ASSERT_TRUE(cvd::testing::WaitUntil(
      [&] { return traps.size() == 1 && messages.size() == others + 1; },
      std::chrono::seconds(60)))
      << traps.size() << " traps, " << messages.size() << " syslog messages\n"
      << Log();
  trapThread.reset();  // both tell what they counted as they stop
  syslogThread.reset();
  auto trap = traps.take(std::chrono::milliseconds(0));
  ASSERT_TRUE(trap);
  ASSERT_EQ(std::get<TrapRecord>(trap->record).varbinds.size(), 1u);
  EXPECT_EQ(std::get<TrapRecord>(trap->record).varbinds[0].value, "after the cuts");
  const std::string log = Log();
  EXPECT_EQ(LoggedSum(log, "[RXWINTRAPS] Line 122::Ignored traps forwarded by a receiver: "),
            forwarded)
      << log;
  EXPECT_EQ(LoggedSum(log, "[RXWINTRAPS] Line 123::Dropped "), others) << log;
  EXPECT_EQ(LoggedSum(log, "[SYSLOGEVT] Line 162::Ignored traps forwarded by a receiver: "),
            forwarded)
      << log;
}

TEST_F(QueueTest, UnknownAgentTrapIsRefusedWithItsNumber) {
  log_.setLevel(3);
  ActionQueue queue;
  queue.setAccepting(true);
  TrapProcessor processor(log_, queue);
  snmp::SnmpPdu trap;
  snmp::ParseIpv4Text("10.9.8.7", trap.agentAddress);
  trap.errorIndex = 9;
  EXPECT_EQ(processor.processHcyTraps(trap, 0), kStatusBadItem);
  trap.errorIndex = 3;
  EXPECT_EQ(processor.processHcyTraps(trap, 0), kStatusSuccess);
  trap.errorIndex = 1;  // no bindings: extraction fails
  EXPECT_EQ(processor.processHcyTraps(trap, 0), kStatusSuccess);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_THAT(Log(), HasSubstr("::Got unknown hcy trap 9 from systems 10.9.8.7.\n"));
  EXPECT_THAT(Log(), HasSubstr("::Error extracting sys event trap from system 10.9.8.7.\n"));
}

// Every field of a generic trap's record, for comparing two records.
std::string RecordFields(const TrapRecord& record) {
  std::ostringstream fields;
  fields << record.source << '|' << record.severity << '|' << record.timeStamp << '|'
         << record.community << '|' << record.trapName << '|' << record.enterpriseName << '|'
         << record.enterpriseOid << '|' << record.genericTrap << '|' << record.specificTrap;
  for (const VarbindText& binding : record.varbinds)
    fields << '|' << binding.oid << ' ' << binding.syntax << ' ' << binding.value;
  fields << '|' << record.varbindsText;
  return fields.str();
}

// The trap thread fills again the items the database thread gave back: a trap put in an item
// that held a longer trap, or another kind of record, keeps nothing of what it held.
TEST_F(QueueTest, AnItemGivenBackIsFilledWithNothingOfWhatItHeld) {
  auto trap = [](const char* agent, const std::string& community, const std::string& enterprise,
                 int generic, int specific, std::vector<snmp::SnmpVarbind> bindings) {
    snmp::SnmpPdu pdu;
    pdu.pduType = snmp::kPduTrapV1;
    snmp::ParseIpv4Text(agent, pdu.agentAddress);
    pdu.community = community;
    pdu.enterprise = enterprise;
    pdu.errorStatus = generic;
    pdu.errorIndex = specific;
    pdu.requestId = 1700000000 + specific;
    pdu.varbinds = std::move(bindings);
    return pdu;
  };
  std::vector<snmp::SnmpVarbind> many;
  for (int i = 0; i < 10; ++i) many.push_back(i % 2 ? Integer(-i) : Text(std::string(300, 'x')));
  const snmp::SnmpPdu longer = trap("10.1.2.3", "a-long-community-name",
                                    "1.3.6.1.4.1.32473.1.2.3.4.5.6.7.8.9.10", 6, 17, many);
  const snmp::SnmpPdu shorter =
      trap("10.9.9.9", "pub", "1.3.6.1.4.1.9", 2, 0,
           {Integer(5), Binding("1.3.6.1.2.1.2.2.1.1.3", snmp::kSyntaxCounter32, 7)});

  struct Case {
    const char* held;
    std::function<std::unique_ptr<ActionItem>(TrapProcessor&, ActionQueue&)> item;
  } cases[] = {
      {"a longer generic trap",
       [&](TrapProcessor& processor, ActionQueue& queue) {
         processor.processAllTraps(longer);
         auto item = queue.take(std::chrono::milliseconds(0));
         if (item) {  // as the alert rules name a trap they match
           std::get<TrapRecord>(item->record).trapName = "linkDown";
           std::get<TrapRecord>(item->record).severity = 3;
         }
         return item;
       }},
      {"an event-log record",
       [&](TrapProcessor&, ActionQueue&) {
         auto item = std::make_unique<ActionItem>();
         item->kind = kItemWinEvent;
         item->pdu = longer;
         WinEventRecord record;
         record.computer = "HOST";
         record.description = "text";
         item->record = std::move(record);
         return item;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    ActionQueue queue;
    queue.setAccepting(true);
    TrapProcessor processor(log_, queue);
    std::vector<std::unique_ptr<ActionItem>> done;
    done.push_back(c.item(processor, queue));
    ASSERT_TRUE(done.back());
    const ActionItem* held = done.back().get();
    queue.giveBack(done);

    processor.prepare(1);
    processor.processAllTraps(shorter);
    auto item = queue.take(std::chrono::milliseconds(0));
    ASSERT_TRUE(item);
    EXPECT_EQ(item.get(), held);  // the item given back, not a new one
    EXPECT_EQ(item->kind, kItemGenericTrap);
    ASSERT_TRUE(std::holds_alternative<TrapRecord>(item->record));
    EXPECT_EQ(RecordFields(std::get<TrapRecord>(item->record)),
              RecordFields(TrapProcessor::MakeTrapRecord(shorter)));
    EXPECT_EQ(std::get<TrapRecord>(item->record).varbindsText, "vb1=5, vb2=7");
    EXPECT_EQ(item->pdu.EncodePdu(), shorter.EncodePdu());
  }
}

}  // namespace
}  // namespace cvd::receiver
