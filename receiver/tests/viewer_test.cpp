// The remote viewers: requests, the table and who may register, and the viewer thread with
// its listener against net-snmp's snmptrapd as the viewer. The listener's fixed port is used
// inside a private network namespace when one can be made.
#include <gmock/gmock.h>

#include "platform/eventlog/event_log.h"
#include "receiver/tests/logged_counts.h"
#include "receiver/tests/viewer_peer.h"
#include "receiver/viewers/viewer_request.h"
#include "receiver/viewers/viewer_thread.h"
#include "testsupport/loopback_port.h"
#include "testsupport/netns.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

TEST(ViewerRequestTest, ParsesTheFirstAndFifthLines) {
  struct Case {
    const char* text;
    int kind;
    int port;
  };
  const std::vector<Case> cases = {
      {"Connect\nme\n\n\n5000\n", kRequestConnect, 5000},
      {"Connect\n", kRequestConnect, 0},
      {"Disconnect\na\nb\nc\n162\n", kRequestDisconnect, 162},
      {"Connect\na\nb\nc\nport\n", kRequestConnect, 0},
      {"Connect\na\nb\nc\n70000\n", kRequestConnect, 0},
      {"Connect\na\nb\nc\n5000", kRequestConnect, 0},  // a last line without a line feed
      {"Connect", kRequestOther, 0},
      {"connect\n", kRequestOther, 0},
      {"Connect \n", kRequestOther, 0},
      {"Hello\na\nb\nc\n5000\n", kRequestOther, 5000},
      {"", kRequestOther, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int port = -1;
    EXPECT_EQ(ParseViewerRequest(c.text, port), c.kind);
    EXPECT_EQ(port, c.port);
  }
  int port = 0;
  EXPECT_EQ(ParseViewerRequest("Connect\n" + std::string(300, 'x') + "\n\n\n\n5000\n", port),
            kRequestConnect);
  EXPECT_EQ(port, 0);  // the port line lies beyond the first 255 bytes
}

snmp::SnmpIpAddress Address(const std::string& text) {
  snmp::SnmpIpAddress address;
  snmp::ParseIpv4Text(text, address);
  return address;
}

TEST(ViewerTableTest, RegistrationRules) {
  // This computer: loopback and 10.0.0.1; the allow-list adds 192.0.2.7.
  ViewerAccess access("192.0.2.7,not-an-address,", [](const snmp::SnmpIpAddress& a) {
    return a.octets[0] == 127 || a.ToText() == "10.0.0.1";
  });
  EXPECT_THAT(access.rejected(), ElementsAre("not-an-address"));
  ViewerTable table(access, {162, 514});

  EXPECT_FALSE(table.add(Address("192.0.2.8"), 5000, 1));  // not on the allow-list
  EXPECT_FALSE(table.add(Address("127.0.0.1"), 162, 1));   // our own trap port, locally
  EXPECT_FALSE(table.add(Address("10.0.0.1"), 162, 1));    // any local address is local
  EXPECT_TRUE(table.add(Address("192.0.2.7"), 0, 1));      // remote default: 162
  EXPECT_TRUE(table.add(Address("127.0.0.2"), 0, 1));      // local default: 33000
  EXPECT_TRUE(table.add(Address("127.0.0.2"), 0, 2));      // renewed, no second slot
  EXPECT_TRUE(table.add(Address("127.0.0.2"), 33000, 3));
  EXPECT_TRUE(table.add(Address("127.0.0.2"), 4000, 4));  // another port: a second slot
  auto slots = table.active();
  ASSERT_THAT(slots, SizeIs(3));
  EXPECT_EQ(slots[0].address, "192.0.2.7");
  EXPECT_EQ(slots[0].port, 162);
  EXPECT_EQ(slots[1].port, 33000);
  EXPECT_EQ(slots[1].registeredAt, 3);
  EXPECT_EQ(slots[2].port, 4000);

  table.remove(Address("127.0.0.2"), 0);  // the default port's slot only
  slots = table.active();
  ASSERT_THAT(slots, SizeIs(2));
  EXPECT_EQ(slots[1].port, 4000);
  table.remove(Address("127.0.0.9"), 0);  // not registered: nothing changes
  EXPECT_THAT(table.active(), SizeIs(2));

  for (int port = 5001; port <= 5008; ++port) EXPECT_TRUE(table.add(Address("127.0.0.1"), port, 5));
  EXPECT_FALSE(table.add(Address("127.0.0.1"), 5009, 5));  // the eleventh
  EXPECT_TRUE(table.add(Address("127.0.0.1"), 5001, 6));   // already there
}

ActionItem GenericTrapItem(const std::string& text) {
  snmp::SnmpPdu pdu;
  pdu.pduType = snmp::kPduTrapV1;
  pdu.community = "public";
  pdu.enterprise = "1.3.6.1.4.1.9";
  snmp::ParseIpv4Text("10.1.1.1", pdu.agentAddress);
  pdu.errorStatus = 2;
  pdu.errorIndex = 0;
  pdu.requestId = 1700000000;
  snmp::SnmpVarbind binding;
  binding.SetOid("0.0");
  binding.SetSyntax(snmp::kSyntaxOctetString);
  binding.SetValue(text);
  pdu.AddVarbind(binding);
  return ActionItem{.kind = kItemGenericTrap, .pdu = pdu, .record = TrapRecord{}};
}

class ViewerThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfig(config_);
    if (cvd::testing::EnterPrivateNetworkNamespace().empty()) {
      listener_ = kEventSideListenerPort;
      config_.trapsPort = 162;
    } else {
      listener_ = cvd::testing::FreeLoopbackPort();
      config_.trapsPort = cvd::testing::FreeLoopbackPort();
    }
    log_.setFile(dir_ / "trapsinklog.txt");
    log_.setLevel(3);
  }
  void TearDown() override {
    if (viewer_) viewer_->stopAndJoin();
  }
  void Create() {
    viewer_.emplace(config_, log_, clock_, listener_ == kEventSideListenerPort ? 0 : listener_);
  }
  void Start() {
    if (!viewer_) Create();
    ASSERT_TRUE(viewer_->start());
    ASSERT_TRUE(WaitFor(
        [this] { return Log().find("Started Remote Viewer Thread...") != std::string::npos; }));
  }
  std::string Log() const { return ReadText(log_.file()); }
  bool Put(ActionItem item) {
    auto owned = std::make_unique<ActionItem>(std::move(item));
    return viewer_->putItem(owned);
  }
  std::string Connect(int port) {
    return AskViewerListener("Connect\nviewer\n\n\n" + std::to_string(port) + "\n", listener_);
  }

  cvd::testing::TempDir dir_;
  cvd::testing::ScopedEnv root_{"CVD_ROOT", (dir_ / "root").string()};
  QwrxConfig config_;
  ReceiverLog log_;
  PacingClock clock_{std::chrono::milliseconds(10)};
  std::uint16_t listener_ = 0;
  std::optional<ViewerThread> viewer_;
};

TEST_F(ViewerThreadTest, RegisteredViewersReceiveEveryStoredItem) {
  TrapViewer first(cvd::testing::FreeLoopbackPort());
  TrapViewer second(cvd::testing::FreeLoopbackPort());
  ASSERT_TRUE(first.ready() && second.ready()) << first.log() << second.log();
  Create();
  EXPECT_FALSE(Put(GenericTrapItem("early")));  // not running yet: the caller frees it
  Start();
  EXPECT_THAT(Log(), HasSubstr("[EVTVIEW] Line 310::Started Remote Viewer Thread...\n"));

  EXPECT_EQ(Connect(first.port()), Reply(kReplyRegistered));
  EXPECT_EQ(Connect(first.port()), Reply(kReplyRegistered));
  EXPECT_EQ(Connect(second.port()), Reply(kReplyRegistered));
  EXPECT_THAT(viewer_->viewers(), SizeIs(2));

  const std::string text = "vb1=5, ifOperStatus=2(down), " + std::string(300, 'x');
  ASSERT_TRUE(Put(GenericTrapItem(text)));
  ActionItem event = GenericTrapItem("event text");
  event.kind = kItemWinEvent;
  event.pdu.enterprise = "1.3.6.1.4.1.32473.1";
  event.pdu.errorStatus = 6;
  event.pdu.errorIndex = 2;
  ASSERT_TRUE(Put(std::move(event)));
  for (TrapViewer* viewer : {&first, &second}) {
    ASSERT_TRUE(WaitFor([&] { return viewer->traps().size() == 2; })) << viewer->log();
    auto traps = viewer->traps();
    // The text binding is not cut to 255 characters.
    EXPECT_EQ(traps[0], "10.1.1.1|.1.3.6.1.4.1.9|2|0|public|.0.0 = STRING: \"" + text + "\"");
    EXPECT_THAT(traps[1], HasSubstr("10.1.1.1|.1.3.6.1.4.1.32473.1|6|.2|public|"));
  }

  // Disconnect takes the first viewer away; the second still receives.
  EXPECT_EQ(
      AskViewerListener("Disconnect\n\n\n\n" + std::to_string(first.port()) + "\n", listener_),
      Reply(kReplyDisconnected));
  ASSERT_TRUE(Put(GenericTrapItem("third")));
  ASSERT_TRUE(WaitFor([&] { return second.traps().size() == 3; })) << second.log();
  EXPECT_THAT(first.traps(), SizeIs(2));

  // The listener replies first and logs after.
  EXPECT_TRUE(WaitFor([this] {
    return Log().find("::Closed View Connection from 127.0.0.1\n") != std::string::npos;
  })) << Log();
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("::Accepted View Connection from 127.0.0.1\n"));
  EXPECT_THAT(log, HasSubstr("::Closed View Connection from 127.0.0.1\n"));
  // The entries follow the replies: the listener writes them after a pause and a lookup.
  std::vector<eventlog::EventRecord> entries;
  EXPECT_TRUE(WaitFor([&] {
    entries = eventlog::ReadEventLog(eventlog::EventLogFile(dir_ / "root"));
    return entries.size() >= 4;
  }));
  std::vector<std::uint32_t> ids;
  for (const auto& entry : entries) ids.push_back(entry.eventId);
  EXPECT_THAT(ids, ElementsAre(2003u, 2003u, 2003u, 2004u));
  EXPECT_EQ(entries[0].source, "Marlowen");
}

// A viewer gets each trap with the generic number it came with, however large or negative:
// the forwarded mark is that number written with one octet more than its fewest. A number
// whose marked form no decoder of ours reads (below -2^23) cannot carry the mark, and a
// receiver registered as a viewer would store such a trap and send it back: it goes to no
// viewer, and is counted as not sent.
TEST_F(ViewerThreadTest, EveryGenericNumberReachesAViewerMarkedOrIsNotSent) {
  TrapViewer viewer(cvd::testing::FreeLoopbackPort());
  ASSERT_TRUE(viewer.ready()) << viewer.log();
  Start();
  EXPECT_EQ(Connect(viewer.port()), Reply(kReplyRegistered));
  struct Case {
    std::int32_t generic;
    bool sent;
  };
  const Case cases[] = {
      {0, true},          {6, true},          {127, true},
      {128, true},        {65535, true},      {2147483647, true},
      {-1, true},         {-128, true},       {-8388608, true},
      {-8388609, false},  {-2147483647 - 1, false},
  };
  std::vector<std::string> expected;
  std::uint64_t notSent = 0;
  for (const Case& c : cases) {
    ActionItem item = GenericTrapItem("generic " + std::to_string(c.generic));
    item.pdu.errorStatus = c.generic;
    ASSERT_TRUE(Put(std::move(item)));
    if (c.sent) {
      // snmptrapd writes an enterprise-specific trap's specific number as an arc.
      expected.push_back("10.1.1.1|.1.3.6.1.4.1.9|" + std::to_string(c.generic) + "|" +
                         (c.generic == 6 ? ".0" : "0") + "|public|.0.0 = STRING: \"generic " +
                         std::to_string(c.generic) + "\"");
    } else {
      ++notSent;
    }
  }
  ASSERT_TRUE(WaitFor([&] { return viewer.traps().size() == expected.size(); })) << viewer.log();
  viewer_.reset();  // tells what it counted
  EXPECT_EQ(viewer.traps(), expected);
  EXPECT_EQ(LoggedSum(Log(), "::Could not send "), notSent) << Log();
}

TEST_F(ViewerThreadTest, RefusesTheEleventhViewerAndOurOwnTrapPort) {
  Start();
  // A viewer on this computer may never listen on the receiver's trap port.
  EXPECT_EQ(Connect(config_.trapsPort), Reply(kReplyDenied));
  // The listener replies first and logs after.
  EXPECT_TRUE(WaitFor([this] {
    return Log().find("::Rejected View Connection from 127.0.0.1\n") != std::string::npos;
  })) << Log();
  for (int i = 0; i < kViewerSlots; ++i) EXPECT_EQ(Connect(40000 + i), Reply(kReplyRegistered));
  EXPECT_EQ(Connect(40000 + kViewerSlots), Reply(kReplyDenied));
  EXPECT_THAT(viewer_->viewers(), SizeIs(kViewerSlots));
  // A Disconnect of a viewer that is not registered is still answered.
  EXPECT_EQ(AskViewerListener("Disconnect\n\n\n\n7\n", listener_), Reply(kReplyDisconnected));
  // Lower case, or no line feed: no reply at all.
  EXPECT_EQ(AskViewerListener("connect\n\n\n\n5000\n", listener_, 300), "");
  EXPECT_EQ(AskViewerListener("Connect", listener_, 300), "");
}

TEST_F(ViewerThreadTest, NoViewerOnThisComputerAtAPortOfThisReceiver) {
  // 127.0.0.1 is this computer; 127.0.0.2 stands for a stranger not on the allow-list.
  const auto isLocal = [](const snmp::SnmpIpAddress& a) { return a.ToText() == "127.0.0.1"; };
  enum Port { kTraps, kSyslog, kListener, kForwarding, kOther };
  struct Case {
    int syslogPort;  // 0: the default, 514
    Port requested;
    const char* sender;
    const char* reply;
  };
  const std::vector<Case> cases = {
      {0, kTraps, "127.0.0.1", kReplyDenied},        {0, kSyslog, "127.0.0.1", kReplyDenied},
      {5514, kSyslog, "127.0.0.1", kReplyDenied},    {0, kListener, "127.0.0.1", kReplyDenied},
      {0, kForwarding, "127.0.0.1", kReplyDenied},   {0, kOther, "127.0.0.1", kReplyRegistered},
      {5514, kOther, "127.0.0.1", kReplyRegistered}, {0, kOther, "127.0.0.2", kReplyDenied},
      {0, kSyslog, "127.0.0.2", kReplyDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.syslogPort << " " << c.requested << " " << c.sender);
    config_.syslogPort = c.syslogPort;
    viewer_.emplace(config_, log_, clock_, listener_, isLocal);
    ASSERT_TRUE(viewer_->start());
    ASSERT_TRUE(WaitFor([this] { return viewer_->forwardingPort() != 0; }));
    const int ports[] = {config_.trapsPort, c.syslogPort != 0 ? c.syslogPort : 514, listener_,
                         viewer_->forwardingPort(), 40000};
    EXPECT_EQ(AskViewerListener("Connect\n\n\n\n" + std::to_string(ports[c.requested]) + "\n",
                                listener_, 10000, c.sender),
              Reply(c.reply));
    viewer_->stopAndJoin();
    viewer_.reset();
  }
}

TEST_F(ViewerThreadTest, StrangersCostNoLogEntryAndNoLookup) {
  viewer_.emplace(config_, log_, clock_, listener_,
                  [](const snmp::SnmpIpAddress& a) { return a.ToText() == "127.0.0.1"; });
  Start();
  for (int i = 0; i < 50; ++i) {
    const std::string request = (i % 2 ? "Disconnect" : "Connect") + std::string("\n\n\n\n5000\n");
    EXPECT_EQ(AskViewerListener(request, listener_, 10000, "127.0.0.2"), Reply(kReplyDenied));
  }
  // A request from this computer afterwards: once its entry is written, the strangers' would
  // have been too.
  EXPECT_EQ(AskViewerListener("Disconnect\n\n\n\n5000\n", listener_), Reply(kReplyDisconnected));
  ASSERT_TRUE(WaitFor(
      [this] { return Log().find("Closed View Connection from 127.0.0.1") != std::string::npos; }));
  std::vector<eventlog::EventRecord> entries;
  ASSERT_TRUE(WaitFor([&] {
    entries = eventlog::ReadEventLog(eventlog::EventLogFile(dir_ / "root"));
    return !entries.empty();
  }));
  EXPECT_THAT(entries, SizeIs(1));
  viewer_->stopAndJoin();
  const std::string log = Log();
  EXPECT_THAT(log, Not(HasSubstr("127.0.0.2")));
  // The first refusal is told at once, the rest in a few lines (the last at the stop) that
  // add up to all of them.
  int lines = 0;
  EXPECT_EQ(LoggedSum(log, "::Refused ", &lines), 50u);
  EXPECT_THAT(log, HasSubstr(" view requests from addresses not allowed to register.\n"));
  EXPECT_GE(lines, 2);
  EXPECT_LE(lines, 5);
}

TEST_F(ViewerThreadTest, WithTheTrapSideOffOnlyEventsGoOut) {
  config_.kxw = 0;
  TrapViewer viewer(cvd::testing::FreeLoopbackPort());
  ASSERT_TRUE(viewer.ready()) << viewer.log();
  Start();
  ASSERT_EQ(Connect(viewer.port()), Reply(kReplyRegistered));
  ActionItem system = GenericTrapItem("system");
  system.kind = kItemSysInfo;
  ActionItem event = GenericTrapItem("event");
  event.kind = kItemWinEvent;
  ASSERT_TRUE(Put(GenericTrapItem("trap")));
  ASSERT_TRUE(Put(std::move(system)));
  ASSERT_TRUE(Put(std::move(event)));
  ASSERT_TRUE(WaitFor([&] { return !viewer.traps().empty(); })) << viewer.log();
  // The queue is first in, first out: once "event" is there, the others were passed over.
  EXPECT_THAT(viewer.traps(), ElementsAre(HasSubstr("\"event\"")));
}

}  // namespace
}  // namespace cvd::receiver::testing
