// What the console makes of one trap, given the categories and filters stored at the time:
// its names, its severity and its filtered flag.
#include <gtest/gtest.h>

#include "console/traps/tests/trap_db_fixture.h"
#include "console/traps/trap_caches.h"

namespace cvd::traps {
namespace {

using namespace cvd::traps::testing;
using cvd::categories::FilterCriteria;

// The description defaults to empty, which is what a trap without a definition of its own gets.
struct Names {
  std::string enterprise;
  std::string trap;
  std::string description = "";
};

// The row SetUp writes for kCisco and number 5. These objects must stay above kCases, which copies
// them: within one source file, such objects are initialized in the order of their definition.
const Names kConfigChange{"cisco", "ciscoConfigChange", "The configuration changed."};
// The kLinkDown trap carries number 0, for which EventStructure has no row. Its name is therefore
// built from the enterprise name and the number: "cisco" and 0 give "cisco.0".
const Names kCiscoGeneric{"cisco", "cisco.0"};
const Names kShutdown{"ucdavis", "ucdShutdown", "The agent is shutting down."};

// One row: the rules to store, the trap to resolve and the outcome. For instance, in "a higher
// score beats an earlier criterion" the First category earns one point for the source, while
// Second earns two for source and keyword, so the severity is 5 although First comes earlier.
struct ResolutionCase {
  const char* what;
  std::vector<CategorySpec> categories;
  std::vector<FilterCriteria> filters;
  TrapInfo trap;
  // Stays 0 when no criterion earns a point.
  std::int32_t severity;
  bool filtered;
  Names names;
  // The default suits the rows with a cisco trap, including the one that arrives with ".0"; rows
  // for another enterprise have to give their own. It comes last so that the other rows can leave
  // it out.
  std::string oid = kCisco;  // the trap's OID afterwards
};

// Generic 6 with number 5 finds the stored definition, and the lower-case name equals the
// "router1" of the criteria as written.
const TrapInfo kConfigTrap = Trap("10.0.0.1", "router1", kCisco, 6, 5, "config by admin");
// The name is in capitals and the bindings in mixed case, so criteria such as "router1" or "down"
// match it only if case is ignored.
const TrapInfo kLinkDown = Trap("10.0.0.1", "ROUTER1", kCisco, 2, 0, "ifIndex=3 Link Down");

// clang-format off
const ResolutionCase kCases[] = {
    // Names.
    {"no categories, no filters", {}, {}, kConfigTrap, 0, false, kConfigChange},
    {"a trap the table registers under the .0 form", {}, {},
     Trap("10.0.0.1", "host", kUcd, 6, 7), 0, false, kShutdown, kUcd},
    {"a trap OID ending in .0 is resolved without it", {}, {},
     Trap("10.0.0.1", "host", std::string(kUcd) + ".0", 6, 7), 0, false, kShutdown, kUcd},
    {"known enterprise, unknown trap", {}, {}, Trap("10.0.0.1", "r", kCisco, 6, 99), 0, false,
     {"cisco", "cisco.99"}},
    {"unknown enterprise", {}, {}, Trap("10.0.0.1", "r", kUnknown, 6, 5), 0, false,
     {kUnknown, std::string(kUnknown) + ".5"}, kUnknown},

    // Severity: points for source, generic number and keyword; the first best criterion wins.
    {"source name ignoring case gives a linkDown a linkUp criterion's severity",
     {{"Links", {{.sourceAgent = "router1", .genericTrap = 3, .severity = 3}}}}, {}, kLinkDown, 3,
     false, kCiscoGeneric},
    {"source by address",
     {{"Hosts", {{.sourceAgent = "10.0.0.1", .severity = 4}}}}, {}, kConfigTrap, 4, false,
     kConfigChange},
    {"generic 6 without an enterprise earns nothing",
     {{"Any", {{.genericTrap = 6, .specificTrap = 0, .severity = 5}}}}, {}, kConfigTrap, 0, false,
     kConfigChange},
    {"generic 6 of the trap's enterprise, any number",
     {{"Cisco", {{.enterpriseOid = kCisco, .genericTrap = 6, .severity = 5}}}}, {}, kConfigTrap, 5,
     false, kConfigChange},
    {"generic 6 of the trap's enterprise, another number",
     {{"Cisco", {{.enterpriseOid = kCisco, .genericTrap = 6, .specificTrap = 4, .severity = 5}}}},
     {}, kConfigTrap, 0, false, kConfigChange},
    {"a trap OID ending in .0 is scored without it",
     {{"Cisco", {{.enterpriseOid = kCisco, .genericTrap = 6, .specificTrap = 5, .severity = 2}}}},
     {}, Trap("10.0.0.1", "r", std::string(kCisco) + ".0", 6, 5), 2, false, kConfigChange},
    {"OIDs compare exactly: a criterion kept with .0 never matches",
     {{"Cisco",
       {{.enterpriseOid = std::string(kCisco) + ".0", .genericTrap = 6, .severity = 2}}}},
     {}, kConfigTrap, 0, false, kConfigChange},
    {"keyword ignoring case",
     {{"Links", {{.severity = 4, .eventDescription = "LINK DOWN"}}}}, {}, kLinkDown, 4, false,
     kCiscoGeneric},
    {"tie: the earlier category wins",
     {{"First", {{.sourceAgent = "router1", .severity = 1}}},
      {"Second", {{.severity = 5, .eventDescription = "down"}}}},
     {}, kLinkDown, 1, false, kCiscoGeneric},
    {"tie: the earlier criterion of one category wins",
     {{"Only",
       {{.severity = 2, .eventDescription = "down"}, {.sourceAgent = "router1", .severity = 5}}}},
     {}, kLinkDown, 2, false, kCiscoGeneric},
    {"a higher score beats an earlier criterion",
     {{"First", {{.sourceAgent = "router1", .severity = 1}}},
      {"Second", {{.sourceAgent = "ROUTER1", .severity = 5, .eventDescription = "down"}}}},
     {}, kLinkDown, 5, false, kCiscoGeneric},
    {"another generic number can win on source and keyword",
     {{"Auth",
       {{.sourceAgent = "router1", .genericTrap = 4, .severity = 3, .eventDescription = "down"}}},
      {"Links", {{.genericTrap = 2, .severity = 1}}}},
     {}, kLinkDown, 3, false, kCiscoGeneric},
    {"a criterion of wildcards only never wins",
     {{"Everything", {{.severity = 5}}}}, {}, kLinkDown, 0, false, kCiscoGeneric},

    // Filters.
    {"a filter on every generic number ignores its enterprise and number", {},
     {{.enterpriseOid = "1.3.6.1.4.1.11", .genericTrap = -1, .specificTrap = 99}}, kConfigTrap, 0,
     true, kConfigChange},
    {"filter source is the system name ignoring case", {}, {{.sourceAgent = "Router1"}},
     kLinkDown, 0, true, kCiscoGeneric},
    {"filter source is the address, compared exactly", {}, {{.sourceAgent = "10.0.0.1"}},
     kConfigTrap, 0, true, kConfigChange},
    {"filter source as an address does not ignore case", {}, {{.sourceAgent = "GW-A"}},
     Trap("gw-a", "gateway", kCisco, 6, 5), 0, false, kConfigChange},
    {"filter generic 6: enterprise and number", {},
     {{.enterpriseOid = kCisco, .genericTrap = 6, .specificTrap = 5}}, kConfigTrap, 0, true,
     kConfigChange},
    {"filter generic 6: another number", {},
     {{.enterpriseOid = kCisco, .genericTrap = 6, .specificTrap = 4}}, kConfigTrap, 0, false,
     kConfigChange},
    {"filter generic 6: another enterprise", {},
     {{.enterpriseOid = "1.3.6.1.4.1.11", .genericTrap = 6}}, kConfigTrap, 0, false,
     kConfigChange},
    {"filter generic 2 ignores its enterprise", {},
     {{.enterpriseOid = "1.3.6.1.4.1.11", .genericTrap = 2}}, kLinkDown, 0, true, kCiscoGeneric},
    {"filter on another generic number", {}, {{.genericTrap = 3}}, kLinkDown, 0, false,
     kCiscoGeneric},
    {"filter keyword ignoring case; a filtered trap keeps its severity",
     {{"Links", {{.genericTrap = 2, .severity = 3}}}},
     {{.genericTrap = 3}, {.eventDescription = "link DOWN"}}, kLinkDown, 3, true, kCiscoGeneric},
};
// clang-format on

class ResolutionTableTest : public TrapDbTest {};

// All rows share one database within a single test, so each pass has to remove what the previous
// one stored.
TEST_P(ResolutionTableTest, NamesSeverityAndFilteredFlag) {
  for (const auto& c : kCases) {
    // Adds the row's description to any failure below, including those reported by the helpers.
    SCOPED_TRACE(c.what);
    // Rules left from the row before would still score and filter. The trap definitions written by
    // SetUp are kept, since every row names its trap from them.
    EmptyRuleTables();
    AddCategories(c.categories);
    AddFilters(c.filters);
    // A new object for each row starts with an empty name cache, so names come from the table
    // every time. With a shared one, the second kConfigTrap row would already be answered from the
    // cache.
    TrapCaches caches(db());
    auto fail = [](const std::string& error) { ADD_FAILURE() << error; };
    // Loading has to follow the inserts: ResolveTrap scores and filters from the caches in memory
    // and does not read the rule tables.
    ASSERT_TRUE(caches.LoadCategories(fail));
    ASSERT_TRUE(caches.LoadFilters(fail));

    // ResolveTrap writes into its argument, and the row is still needed below for the expected
    // value.
    TrapInfo trap = c.trap;
    caches.ResolveTrap(trap);

    // Starting from the input trap makes the comparison cover the fields that resolution must not
    // touch, such as the time, sequence number and notes.
    TrapInfo expected = c.trap;
    expected.EnterpriseOid = c.oid;
    expected.EnterpriseName = c.names.enterprise;
    expected.SpecificTrapName = c.names.trap;
    expected.TrapDescription = c.names.description;
    expected.TrapSeverity = c.severity;
    expected.TrapIsFiltered = c.filtered;
    EXPECT_EQ(trap, expected);
  }
}

CVD_DB_TEST_ON_ALL_ENGINES(ResolutionTableTest);

}  // namespace
}  // namespace cvd::traps
