// The alert rules' criteria against traps and events, one table of cases each, and the texts
// that the actions send.
#include <gmock/gmock.h>

#include <ctime>

#include "receiver/alerts/action_texts.h"
#include "receiver/alerts/rule_matching.h"
#include "testsupport/temp_dir.h"

namespace cvd::receiver {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Feeds hand-built records straight to the matching and text functions, with no database or
// running receiver. LinkDown supplies the trap that the tests adjust. Matching relies on
// preparation by the caller: the trailing .0 is stripped from the trap's enterprise OID and the
// searched text is put in upper case before the criteria are applied. For the texts, names are
// first looked up in the MIB store, and the formatting then falls back to the OID and number where
// no name was found.
TrapRecord LinkDown() {
  TrapRecord trap;
  trap.source = "10.1.1.1";
  trap.community = "public";
  trap.enterpriseOid = "1.3.6.1.4.1.9.0";
  trap.genericTrap = 2;
  trap.specificTrap = 0;
  return trap;
}

TEST(AlertMatchingTest, TrapCriteria) {
  struct Case {
    const char* name;
    // Fields that a case leaves out keep their defaults, which act as wildcards, so a case tests
    // just the criteria it names.
    TrapRuleCriteria rule;
    // Adjusts the trap before matching; nullptr makes an empty function, which the loop skips,
    // leaving the LinkDown values.
    std::function<void(TrapRecord&)> change;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"all wildcards", {}, nullptr, true},
      {"generic -1 is any code",
       {.genericTrap = -1},
       [](TrapRecord& t) { t.genericTrap = 6; },
       true},
      {"generic 0 is coldStart only", {.genericTrap = 0}, nullptr, false},
      {"generic 0 matches coldStart",
       {.genericTrap = 0},
       [](TrapRecord& t) { t.genericTrap = 0; },
       true},
      {"specific 0 is any number",
       {.specificTrap = 0},
       [](TrapRecord& t) { t.specificTrap = 17; },
       true},
      {"specific 17 wants 17", {.specificTrap = 17}, nullptr, false},
      {"a severity other than 0 never fires", {.severity = 3}, nullptr, false},
      {"source ignoring case", {.sourceAgent = "10.1.1.1"}, nullptr, true},
      {"another source", {.sourceAgent = "10.1.1.2"}, nullptr, false},
      {"community ignoring case", {.community = "PUBLIC"}, nullptr, true},
      {"another community", {.community = "private"}, nullptr, false},
      {"enterprise without the .0 of the trap", {.enterpriseOid = "1.3.6.1.4.1.9"}, nullptr, true},
      {"a rule keeping the .0 does not match",
       {.enterpriseOid = "1.3.6.1.4.1.9.0"},
       nullptr,
       false},
      {"keyword in the bindings", {.keyword = "DOWN"}, nullptr, true},
      {"keyword absent", {.keyword = "UP"}, nullptr, false},
      {"keyword opening the bindings", {.keyword = "IFINDEX"}, nullptr, true},
      {"keyword closing the bindings", {.keyword = "2(DOWN)"}, nullptr, true},
      {"keyword running past the end", {.keyword = "2(DOWN)X"}, nullptr, false},
      {"keyword longer than the bindings",
       {.keyword = "IFINDEX=5, IFOPERSTATUS=2(DOWN), IFINDEX=6"},
       nullptr,
       false},
  };
  // The text is converted once for the whole table, and the keywords in the cases are in upper
  // case as well. The keyword cases probe both ends of this string: a hit at its first character,
  // a hit ending at its last, one character too many, and a keyword longer than the whole text.
  const std::string bindings = UpperText("ifIndex=5, ifOperStatus=2(down)");
  EXPECT_EQ(bindings, "IFINDEX=5, IFOPERSTATUS=2(DOWN)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapRecord trap = LinkDown();
    if (c.change) c.change(trap);
    // Only the trap's OID is stripped, here from 1.3.6.1.4.1.9.0 to 1.3.6.1.4.1.9. A rule written
    // without the .0 therefore matches, while a rule that keeps it cannot.
    StripTrailingZeroArc(trap.enterpriseOid);
    EXPECT_EQ(MatchesTrap(c.rule, trap, bindings), c.matches);
  }
}

TEST(AlertMatchingTest, TrailingZeroArc) {
  // The binding copies each pair, so the function can edit oid in place. Only a whole last arc of
  // 0 goes: an OID ending in .10 is left alone, and ".0" stays because nothing would remain of it.
  for (auto [oid, stripped] :
       std::vector<std::pair<std::string, std::string>>{{"1.3.6.1.4.1.9.0", "1.3.6.1.4.1.9"},
                                                        {"1.3.6.1.4.1.9", "1.3.6.1.4.1.9"},
                                                        {".0", ".0"},
                                                        {"1.0", "1"},
                                                        {"1.3.6.1.4.1.10", "1.3.6.1.4.1.10"}}) {
    StripTrailingZeroArc(oid);
    EXPECT_EQ(oid, stripped);
  }
}

TEST(AlertMatchingTest, EventCriteria) {
  WinEventRecord event;
  event.computer = "HOST2";
  event.eventType = 1;
  event.logType = 2;
  event.source = "Disk";
  event.category = 4;
  event.eventId = 51;
  event.user = "bob";
  event.description = "Disk is ";
  event.extDescription = "full";
  // The two parts are joined with no separator: "Disk is " and "full" give "DISK IS FULL". The
  // keyword "IS FULL" lies across the seam, so searching either part alone would miss it.
  const std::string text = UpperText(event.description.value() + event.extDescription.value());
  struct Case {
    const char* name;
    // Each case expected to fail sets a single criterion and leaves the rest as wildcards, so a
    // wrong result points to that field's comparison.
    EventRuleCriteria rule;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"all wildcards", {}, true},
      {"every field",
       {.eventType = 1,
        .logType = 2,
        .source = "disk",
        .computer = "host2",
        .keyword = "IS FULL",
        .category = 4,
        .eventId = 51,
        .user = "BOB"},
       true},
      {"keyword across description and extended text", {.keyword = "IS FULL"}, true},
      {"another type", {.eventType = 2}, false},
      {"another log", {.logType = 1}, false},
      {"another computer", {.computer = "HOST3"}, false},
      {"another id", {.eventId = 52}, false},
      {"another category", {.category = 5}, false},
      {"another user", {.user = "alice"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MatchesEvent(c.rule, event, text), c.matches);
  }
}

TEST(AlertMatchingTest, TrapNamesComeFromTheStoreTrapList) {
  _MIB_LIST store;
  auto definition = [&store](const char* name, const char* enterpriseName, const char* oid) {
    _MIB_TRAP trap;
    trap.name = name;
    trap.enterpriseName = enterpriseName;
    trap.enterpriseOid = oid;
    // All definitions share number 3, which leaves the enterprise OID to decide between them.
    trap.number = 3;
    store.traps.push_back(trap);
  };
  definition("other", "cisco", "1.3.6.1.4.1.8");
  // This definition keeps its .0 while the trap's OID has been stripped, and it must still be
  // found. It also stands before "later", whose OID equals the stripped one exactly, so the first
  // match in list order wins.
  definition("ciscoConfigChange", "ciscoTraps", "1.3.6.1.4.1.9.0");
  definition("later", "late", "1.3.6.1.4.1.9");
  TrapRecord trap = LinkDown();
  StripTrailingZeroArc(trap.enterpriseOid);
  // The generic code stays 2 from LinkDown; the lookup has to succeed on the OID and the specific
  // number.
  trap.specificTrap = 3;
  NameTrapFromStore(trap, &store);
  EXPECT_EQ(trap.enterpriseName, "ciscoTraps");
  EXPECT_EQ(trap.trapName, "ciscoConfigChange");

  // Neither a definition nor a node: the OID and the number stand in for the names.
  TrapRecord unknown = LinkDown();
  unknown.enterpriseOid = "1.3.6.1.4.1.99";
  unknown.specificTrap = 7;
  NameTrapFromStore(unknown, &store);
  AlertTexts texts = TrapAlertTexts(unknown, "", 0);
  // The generic name still appears, as it comes from code 2 and needs no store entry.
  EXPECT_EQ(texts.netSendText,
            "Rxed Trap from Agent: 10.1.1.1, Enterprise: 1.3.6.1.4.1.99, Community: public, "
            "Generic: linkDown, Trap Name/Id: 7.");
  // The program gets the same five values in the same order as the text above, each as an argument
  // of its own and without labels.
  EXPECT_THAT(texts.programArguments,
              ElementsAre("10.1.1.1", "1.3.6.1.4.1.99", "public", "linkDown", "7"));
}

// The reports carry the local date and time in the form the consoles' lists show times
// (2023-11-14 23:13:20, an hour east of UTC here), the date and the time apart.
TEST(AlertMatchingTest, ReportsAndSubjects) {
  // POSIX zone names of this form have their sign reversed: Etc/GMT-1 is one hour ahead of UTC, so
  // 22:13:20 UTC must be reported as 23:13:20.
  cvd::testing::ScopedEnv zone("TZ", "Etc/GMT-1");
  // Makes the C library take up the changed TZ; localtime_r is not required to reread it.
  tzset();
  TrapRecord trap = LinkDown();
  trap.trapName = "ciscoConfigChange";
  trap.enterpriseName = "ciscoTraps";
  const std::int64_t at = 1700000000;  // 2023-11-14 22:13:20 UTC
  AlertTexts texts = TrapAlertTexts(trap, "ifIndex=5", at);
  EXPECT_EQ(texts.mailBody,
            "Kestrion Report - 2023-11-14, 23:13:20\n\nAgent: 10.1.1.1\nEnterprise: ciscoTraps\n"
            "Community: public\nGeneric: linkDown\nTrap Name/Id: ciscoConfigChange\n"
            "Variables: ifIndex=5\n");
  // The 3000 characters of variables push the body past its limit. It must be cut to exactly the
  // limit, not dropped or sent whole.
  EXPECT_EQ(TrapAlertTexts(trap, std::string(3000, 'x'), 0).mailBody.size(), kMailBodyLimit);

  WinEventRecord event;
  event.computer = "HOST2";
  event.eventType = 1;
  event.source = "Disk";
  AlertTexts eventTexts = EventAlertTexts(event, at);
  // The event has no description, yet the label stays, followed by empty text.
  EXPECT_EQ(eventTexts.netSendText, std::string("ALERT. Type: ") + EventTypeName(1) +
                                        ". Computer: HOST2. Source: Disk. Descr: \n");
  EXPECT_EQ(eventTexts.mailBody,
            "Marlowen Report - 2023-11-14, 23:13:20\n\nType: " + std::string(EventTypeName(1)) +
                ".\nComputer: HOST2\nSource: Disk\nDescr: \n");
  // Only three fields of the event are set, but the argument count stays at eight, so an unset
  // field does not shift the positions of those after it.
  EXPECT_EQ(eventTexts.programArguments.size(), 8u);

  // A computer name from the network never carries a line break into the header.
  EXPECT_EQ(MailSubject("HOST\r\nBcc: x@example.org", "Disk"),
            "Alert from HOST  Bcc: x@example.org. Disk");
  // An overlong subject is cut to exactly kMailFieldLimit and stays on one line; it is not folded
  // onto a second.
  EXPECT_THAT(MailSubject("h", std::string(600, 's')), Not(HasSubstr("\n")));
  EXPECT_EQ(MailSubject("h", std::string(600, 's')).size(), kMailFieldLimit);
}

}  // namespace
}  // namespace cvd::receiver
