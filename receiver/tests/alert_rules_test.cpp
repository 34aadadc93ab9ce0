// Alert rules written through the console's rule storage, read back by the receiver's loader
// and set off by stored traps and events, on every engine; and the reload that the consoles
// ask for through the registry.
#include <gmock/gmock.h>

#include "console/store/alert_store.h"
#include "console/store/reload_flag.h"
#include "receiver/alerts/alert_engine.h"
#include "receiver/tests/alert_recorder.h"
#include "receiver/tests/receiver_fixture.h"

namespace cvd::receiver::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Stores alert rules as database rows, has an AlertEngine load them and hands it traps and events,
// then compares what the ActionRecorder noted with what the rules ask for. The engine works on the
// rules it loaded last, so a test writes its rows first, then calls load, or raises a registry
// flag and calls checkReload, and only then perform. The tests and the engine's ReloadFlags share
// one registry kept in a temporary folder. Network messages and programs are recorded by the time
// perform returns, while beeps and mails come later and need WaitForEvents.
ActionItem TrapItem(const std::string& source, const std::string& enterprise, int generic,
                    int specific, const std::string& community = "public") {
  TrapRecord trap;
  trap.source = source;
  trap.community = community;
  trap.enterpriseOid = enterprise;
  trap.genericTrap = generic;
  trap.specificTrap = specific;
  trap.varbinds.push_back({"1.3.6.1.4.1.9.9.1", 4, "Link Down"});
  trap.varbindsText = "vb1=Link Down";  // as the database action thread names it, storeless
  return ActionItem{.kind = kItemGenericTrap, .pdu = {}, .record = trap};
}

class AlertRulesTest : public ReceiverDatabaseTest {
 protected:
  void SetUp() override {
    ReceiverDatabaseTest::SetUp();
    // A skip in the base SetUp only leaves that function, so this one has to stop by itself before
    // it uses the fixture.
    if (IsSkipped()) return;
    reg::Key key;
    // Flag and SetFlag open this key and do not create it, so it has to exist before a test raises
    // a flag.
    ASSERT_EQ(
        registry_.createKey(reg::Hive::LocalMachine, kManagerKeyPath, reg::access::kAllAccess, key),
        0);
  }

  // A missing key or value gives nullopt, which differs from 0u: a check for zero therefore also
  // proves that the value is there.
  std::optional<std::uint32_t> Flag(const char* name) {
    reg::Key key;
    reg::Value value;
    if (registry_.openKey(reg::Hive::LocalMachine, kManagerKeyPath, reg::access::kRead, key) != 0 ||
        key.query(name, value) != 0)
      return std::nullopt;
    return value.dword();
  }
  void SetFlag(const char* name, std::uint32_t value) {
    reg::Key key;
    ASSERT_EQ(
        registry_.openKey(reg::Hive::LocalMachine, kManagerKeyPath, reg::access::kAllAccess, key),
        0);
    ASSERT_EQ(key.set(name, reg::Value::Dword(value)), 0);
  }

  // Waits until the asynchronous beeps and mails of a check have come.
  void WaitForEvents(std::size_t count) {
    // The wait ends at count events or more, so a test that needs an exact number checks it
    // afterwards. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(WaitFor([&] { return recorder_.events().size() >= count; }))
        << ::testing::PrintToString(recorder_.events());
  }

  // The order of these members matters: the registry opens on the folder, the runner takes the
  // recorder's ports, and the engine refers to the runner. Destruction runs the other way, so the
  // engine goes before the runner it uses.
  cvd::testing::TempDir root_;
  reg::Registry registry_ = reg::Registry::Open(root_.path());
  ActionRecorder recorder_;
  ActionRunner runner_{log_, recorder_.ports()};
  AlertEngine engine_{log_, runner_, ReloadFlags(registry_), [] { return nullptr; }};
};

TEST_P(AlertRulesTest, RulesOfEveryActionKindAreReadBackAndFireAsWritten) {
  // The space and the quote in the community must survive storage and loading. The rule's specific
  // code is 0 while the trap below carries 4, and the rule still has to fire.
  const std::int32_t criteria =
      alerts::FindOrInsertCriteria(db(), {.sourceAgent = "10.1.1.1",
                                          .community = "Pub lic\"x",
                                          .enterpriseOid = "1.3.6.1.4.1.9",
                                          .genericTrap = 2,
                                          .specificTrap = 0,
                                          .eventDescription = "down"});
  // Each Save call returns the ID of its action row, and CreateAlert ties these IDs to the
  // criteria. The program path contains spaces and must stay one word up to the start of the
  // program.
  alerts::AlertActions actions{
      .beepId = alerts::SaveBeepAction(db(), {"b", 2, 0, 0, 880}),
      .emailId = alerts::SaveEmailAction(db(), {.smtpServer = "127.0.0.1",
                                                .emailTo = "ops@example.org",
                                                .emailFrom = "rx@example.org",
                                                .subject = "Link down"}),
      .messageId = alerts::SaveMessageAction(db(), "OPERATOR"),
      .customId = alerts::SaveCustomAction(db(), "/opt/site tools/on alert")};
  alerts::CreateAlert(db(), "Everything", criteria, actions);

  engine_.load(db());
  ASSERT_EQ(engine_.rules().size(), 1u);
  const AlertRule& rule = engine_.rules()[0];
  EXPECT_EQ(rule.description, "Everything");
  // The checks below dereference these parts, so a missing one has to end the test here.
  ASSERT_TRUE(rule.trapCriteria && rule.beep && rule.mail && rule.netSend && rule.custom);
  // The stored "down" reads back in capitals, yet has to be found in the trap's "vb1=Link Down".
  EXPECT_EQ(rule.trapCriteria->keyword, "DOWN");
  EXPECT_EQ(rule.beep->count, 2);
  EXPECT_EQ(rule.beep->frequencyHz, 880);
  EXPECT_EQ(rule.mail->server, "127.0.0.1");
  EXPECT_EQ(rule.netSend->destination, "OPERATOR");
  EXPECT_EQ(rule.custom->program, "/opt/site tools/on alert");
  EXPECT_FALSE(rule.eventCriteria);

  // The rule's community and keyword ignore case; the trap's ".0" goes.
  engine_.perform(TrapItem("10.1.1.1", "1.3.6.1.4.1.9.0", 2, 4, "PUB LIC\"X"));
  WaitForEvents(5);  // two beeps, the mail, the network message and the program
  auto events = recorder_.events();
  // Beeps and mails arrive asynchronously, so the five events have no fixed order and are checked
  // by kind.
  EXPECT_EQ(std::count(events.begin(), events.end(), "beep 880"), 2);
  ASSERT_EQ(recorder_.mails().size(), 1u);
  const mail::MailMessage mail = recorder_.mails()[0];
  EXPECT_EQ(mail.from, "rx@example.org");
  EXPECT_EQ(mail.server, "127.0.0.1");
  // The subject joins the trap's source with the subject saved in the rule: "Alert from 10.1.1.1.
  // " and "Link down".
  EXPECT_EQ(mail.subject, "Alert from 10.1.1.1. Link down");
  EXPECT_THAT(mail.body, HasSubstr("\nVariables: vb1=Link Down\n"));
  // The community appears as the trap spelled it, not as the rule did. Generic code 2 becomes the
  // name linkDown here and in the program's arguments, but stays a number in the log line.
  EXPECT_THAT(recorder_.netSends(),
              ElementsAre("Rxed Trap from Agent: 10.1.1.1, Enterprise: 1.3.6.1.4.1.9, Community: "
                          "PUB LIC\"X, Generic: linkDown, Trap Name/Id: 4."));
  EXPECT_THAT(recorder_.programs(),
              ElementsAre(ElementsAre("/opt/site tools/on alert", "10.1.1.1", "1.3.6.1.4.1.9",
                                      "PUB LIC\"X", "linkDown", "4")));
  EXPECT_THAT(
      Log(),
      HasSubstr(
          "::Action on event from 10.1.1.1, EntOid: 1.3.6.1.4.1.9, Generic: 2, Specific: 4\n"));

  // Another generic code, agent or a kind-1 item sets nothing off.
  std::size_t before = recorder_.events().size();
  engine_.perform(TrapItem("10.1.1.1", "1.3.6.1.4.1.9", 3, 4));
  engine_.perform(TrapItem("10.1.1.2", "1.3.6.1.4.1.9", 2, 4));
  // This trap matches the rule in all its fields, so only the changed kind can keep it from
  // firing.
  ActionItem system = TrapItem("10.1.1.1", "1.3.6.1.4.1.9", 2, 4);
  system.kind = kItemSysInfo;
  engine_.perform(system);
  // No wait is needed: a rule that fired would already have recorded its network message and
  // program.
  EXPECT_EQ(recorder_.events().size(), before);
}

TEST_P(AlertRulesTest, TwoRulesFireInOrderAndActionOneIsNone) {
  const std::int32_t any = alerts::FindOrInsertCriteria(db(), {});
  const std::int32_t first = alerts::SaveCustomAction(db(), "/bin/first");
  const std::int32_t second = alerts::SaveCustomAction(db(), "/bin/second");
  alerts::CreateAlert(db(), "one", any,
                      {.messageId = alerts::SaveMessageAction(db(), "A"), .customId = first});
  alerts::CreateAlert(db(), "two", any, {.customId = second});
  // A notification row naming ID 1 everywhere, and one whose Email_ID is the seed row.
  db().execute("INSERT INTO Trap_Action_Group (Description, Trap_ID) VALUES ('three', ?)", {any});
  // The SELECT finds the group ID that the database gave to 'three'. ID 1 in an action column must
  // load as no action, although the seed row for emails exists.
  db().execute(
      "INSERT INTO Trap_Notification_Master (Trap_Group_ID, Beep_ID, Email_ID, Message_ID, "
      "Custom_ID) SELECT Trap_Group_ID, 1, 1, 1, 1 FROM Trap_Action_Group WHERE Description = "
      "'three'");
  // A rule whose criteria row is gone never fires.
  const std::int32_t gone = alerts::FindOrInsertCriteria(db(), {.community = "gone"});
  alerts::CreateAlert(db(), "four", gone, {.customId = first});
  db().execute("DELETE FROM Trap_Detail WHERE Trap_Table_ID = ?", {gone});

  engine_.load(db());
  // Rules without actions or without criteria are still loaded, in the order of their creation, so
  // index 2 is 'three' and index 3 is 'four'.
  ASSERT_EQ(engine_.rules().size(), 4u);
  EXPECT_FALSE(engine_.rules()[2].beep || engine_.rules()[2].mail || engine_.rules()[2].netSend ||
               engine_.rules()[2].custom);
  EXPECT_FALSE(engine_.rules()[3].trapCriteria);

  engine_.perform(TrapItem("10.9.9.9", "1.3.6.1.4.1.4", 0, 0));
  // The exact list also proves that 'four' stayed silent: it shares the action of 'one', so firing
  // would add a second "program /bin/first".
  EXPECT_THAT(recorder_.events(),
              ElementsAre("net send A", "program /bin/first", "program /bin/second"));
}

TEST_P(AlertRulesTest, EventRulesMatchEventsOnly) {
  // Only computer, description and ID are really asked for. The zeros and empty texts must not
  // stop the match with an event of type 1, log type 2 and source "Disk".
  db().execute(
      "INSERT INTO Event_Detail (Event_Type, Log_Type, Source, Computer, Description, "
      "Category, Id, Event_User) VALUES (0, 0, '', 'host2', 'full', 0, 51, '')");
  const auto detail = db().queryOne("SELECT MAX(Event_Table_ID) FROM Event_Detail")->int32(0);
  db().execute("INSERT INTO Events_Action_Group (Description, Event_ID) VALUES ('disk', ?)",
               {detail});
  const auto group = db().queryOne("SELECT MAX(Event_Group_ID) FROM Events_Action_Group")->int32(0);
  const std::int32_t program = alerts::SaveCustomAction(db(), "/bin/on-event");
  db().execute("INSERT INTO Notification_Master (Event_Group_ID, Custom_ID) VALUES (?, ?)",
               {group, program});
  // These criteria accept any trap, so this rule would show up below if events were also held
  // against trap rules.
  alerts::CreateAlert(db(), "trap", alerts::FindOrInsertCriteria(db(), {}),
                      {.customId = alerts::SaveCustomAction(db(), "/bin/on-trap")});

  engine_.load(db());
  ASSERT_EQ(engine_.rules().size(), 2u);
  EXPECT_TRUE(engine_.rules()[0].eventCriteria);  // event rules come first

  WinEventRecord event;
  event.computer = "HOST2";
  event.eventType = 1;
  event.logType = 2;
  event.source = "Disk";
  event.eventId = 51;
  // The word "full" is only in the extended description and in another case, so the match has to
  // look there too and ignore case.
  event.description = "Disk is ";
  event.extDescription = "Full";
  engine_.perform(ActionItem{.kind = kItemWinEvent, .pdu = {}, .record = event});
  ASSERT_EQ(recorder_.programs().size(), 1u);
  EXPECT_EQ(recorder_.programs()[0][0], "/bin/on-event");
  // The program path and eight arguments describing the event.
  EXPECT_EQ(recorder_.programs()[0].size(), 9u);
  EXPECT_THAT(Log(), HasSubstr("::Action on event from HOST2, Evt: "));

  engine_.perform(TrapItem("10.1.1.1", "1.3.6.1.4.1.9", 2, 4));
  ASSERT_EQ(recorder_.programs().size(), 2u);
  EXPECT_EQ(recorder_.programs()[1][0], "/bin/on-trap");
}

TEST_P(AlertRulesTest, ARaisedFlagReloadsTheRulesAndReadsZeroAfterwards) {
  engine_.load(db());
  engine_.checkReload(db());
  EXPECT_TRUE(engine_.rules().empty());

  alerts::CreateAlert(db(), "new", alerts::FindOrInsertCriteria(db(), {.genericTrap = 0}),
                      {.customId = alerts::SaveCustomAction(db(), "/bin/new")});
  // Not yet: nothing asked for a reload.
  engine_.checkReload(db());
  // The rule is in the database, but the engine still works with the empty set it loaded before.
  engine_.perform(TrapItem("10.1.1.1", "1.3.6.1.4.1.9", 0, 0));
  EXPECT_THAT(recorder_.programs(), IsEmpty());

  ASSERT_TRUE(alerts::RaiseActionUpdate(alerts::RegistryDwordWriter(registry_)));
  // With both flags up, a single check has to reload and put both back to zero.
  SetFlag(kEventRulesChanged, 1);
  engine_.checkReload(db());
  EXPECT_EQ(Flag(kTrapRulesChanged), 0u);
  EXPECT_EQ(Flag(kEventRulesChanged), 0u);
  engine_.perform(TrapItem("10.1.1.1", "1.3.6.1.4.1.9", 0, 0));
  ASSERT_EQ(recorder_.programs().size(), 1u);

  // The event side's flag alone also reloads.
  db().execute("DELETE FROM Trap_Notification_Master");
  // The rule has lost its link to the program, so after the reload the same trap must leave the
  // count at 1; with the old rules it would become 2.
  SetFlag(kEventRulesChanged, 1);
  engine_.checkReload(db());
  EXPECT_EQ(Flag(kEventRulesChanged), 0u);
  engine_.perform(TrapItem("10.1.1.1", "1.3.6.1.4.1.9", 0, 0));
  EXPECT_EQ(recorder_.programs().size(), 1u);
}

// TEST_P bodies run only through an instantiation, which supplies the engines as parameters.
CVD_DB_TEST_ON_ALL_ENGINES(AlertRulesTest);

}  // namespace
}  // namespace cvd::receiver::testing
