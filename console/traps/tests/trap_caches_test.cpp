// The trap caches over a database: per-trap severity and filtering behind the name cache,
// the naming operations of the category, filter and alert lists, the loaders and the
// monitored-systems list.
#include "console/traps/trap_caches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "console/traps/tests/trap_db_fixture.h"

namespace cvd::traps {
namespace {

using namespace cvd::traps::testing;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

auto FailOnError() {
  return [](const std::string& error) { ADD_FAILURE() << error; };
}

class TrapCachesTest : public TrapDbTest {
 protected:
  void SetUp() override {
    TrapDbTest::SetUp();
    if (!IsSkipped()) caches_.emplace(db());
  }
  TrapCaches& caches() { return *caches_; }
  void Load() {
    ASSERT_TRUE(caches().LoadCategories(FailOnError()));
    ASSERT_TRUE(caches().LoadFilters(FailOnError()));
  }
  void ForgetTrapDefinitions() { db().execute("DELETE FROM EventStructure"); }

 private:
  std::optional<TrapCaches> caches_;
};

TEST_P(TrapCachesTest, LinkTrapsOfOneEnterpriseAreScoredAndFilteredPerSource) {
  AddCategories(
      {{"Links", {{.sourceAgent = "core-1", .severity = 5}, {.genericTrap = 2, .severity = 1}}}});
  AddFilters({{.sourceAgent = "10.0.0.1"}});
  Load();

  struct Case {
    TrapInfo trap;
    std::int32_t severity;
    bool filtered;
  };
  const Case cases[] = {
      {Trap("10.0.0.1", "core-1", kCisco, 2, 0), 5, true},   // both criteria score 1: the first
      {Trap("10.0.0.2", "edge-2", kCisco, 2, 0), 1, false},  // the other source stays visible
      {Trap("10.0.0.2", "edge-2", kCisco, 3, 0), 0, false},
      {Trap("10.0.0.1", "CORE-1", kCisco, 3, 0), 5, true},
  };
  for (const auto& c : cases) {
    TrapInfo trap = c.trap;
    caches().ResolveTrap(trap);
    EXPECT_EQ(trap.TrapSeverity, c.severity) << trap.SourceName << " generic " << trap.Generic;
    EXPECT_EQ(trap.TrapIsFiltered, c.filtered) << trap.SourceName << " generic " << trap.Generic;
    EXPECT_EQ(trap.SpecificTrapName, "cisco.0");
    // Later traps of the pair are named from the cache alone.
    ForgetTrapDefinitions();
  }
  EXPECT_EQ(caches().trapNames().size(), 1u);
}

TEST_P(TrapCachesTest, OidsAreCachedWithoutTheirDotZero) {
  const std::string withSuffix = std::string(kCisco) + ".0";
  for (const std::string& oid : {withSuffix, std::string(kCisco), withSuffix}) {
    TrapInfo trap = Trap("10.0.0.1", "r", oid, 6, 5);
    caches().ResolveTrap(trap);
    EXPECT_EQ(trap.EnterpriseOid, kCisco);
    EXPECT_EQ(trap.SpecificTrapName, "ciscoConfigChange");
    ForgetTrapDefinitions();
  }
  ASSERT_EQ(caches().trapNames().size(), 1u);
  EXPECT_TRUE(caches().trapNames().find(kCisco, 5));
  EXPECT_FALSE(caches().trapNames().find(withSuffix, 5));

  // A look-up that fails leaves the trap with its OID stripped and adds no node.
  db().execute("DROP TABLE EventStructure");
  TrapInfo trap = Trap("10.0.0.1", "r", std::string(kUcd) + ".0", 6, 7);
  EXPECT_THROW(caches().ResolveTrap(trap), cvd::db::DbError);
  EXPECT_EQ(trap.EnterpriseOid, kUcd);
  EXPECT_EQ(caches().trapNames().size(), 1u);
}

TEST_P(TrapCachesTest, TranslateEnterpriseAsksTheCacheThenTheTable) {
  AddTrapDefinition("1.3.6.1.4.1.4242", 1, "obrienAlarm", "O'Brien-MIB", "");
  struct Case {
    const char* text;
    int direction;
    const char* expected;
  };
  const Case fromTable[] = {
      {"", kOidToName, ""},
      {"", kNameToOid, ""},
      {kCisco, kOidToName, "cisco"},
      {kUcd, kOidToName, "ucdavis"},  // the .0 form is tried
      {kUnknown, kOidToName, ""},
      {"cisco", kOidToName, "cisco"},  // no dot: a name already
      {"CISCO", kNameToOid, kCisco},   // names compare ignoring case
      {"ucdavis", 7, kUcd},            // any direction but 0; stored .0 stripped
      {"O'Brien-MIB", kNameToOid, "1.3.6.1.4.1.4242"},
      {"nobody", kNameToOid, ""},
      {kCisco, kNameToOid, kCisco},  // a dot: an OID already
  };
  for (const auto& c : fromTable) {
    EXPECT_EQ(caches().TranslateEnterprise(c.text, c.direction), c.expected)
        << c.text << " " << c.direction;
  }

  // Once traps are cached, the cache answers both ways whatever the direction.
  for (TrapInfo trap : {Trap("h", "h", kCisco, 6, 5), Trap("h", "h", kUnknown, 6, 1)}) {
    caches().ResolveTrap(trap);
  }
  ForgetTrapDefinitions();
  const Case fromCache[] = {
      {kCisco, kOidToName, "cisco"},    {"Cisco", kOidToName, kCisco},
      {"cisco", kNameToOid, kCisco},    {kCisco, kNameToOid, "cisco"},
      {kUnknown, kOidToName, kUnknown},  // named after its own OID
  };
  for (const auto& c : fromCache) {
    EXPECT_EQ(caches().TranslateEnterprise(c.text, c.direction), c.expected)
        << c.text << " " << c.direction;
  }
  EXPECT_EQ(caches().trapNames().size(), 2u);
}

TEST_P(TrapCachesTest, TrapNamesOfTheListsAndTheirEnterprises) {
  // Before anything is cached: from the table, else the OID and number.
  EXPECT_EQ(caches().LookupSpecificTrapName(kCisco, 5), "ciscoConfigChange");
  EXPECT_EQ(caches().LookupSpecificTrapName(kUcd, 7), "ucdShutdown");
  EXPECT_EQ(caches().LookupSpecificTrapName(kCisco, 77), "1.3.6.1.4.1.9.77");
  // The OID is used as given: a .0 form finds no row.
  EXPECT_EQ(caches().LookupSpecificTrapName(std::string(kCisco) + ".0", 5), "1.3.6.1.4.1.9.0.5");
  EXPECT_THAT(caches().trapNames().size(), 0u);

  for (TrapInfo trap : {Trap("h", "h", kCisco, 6, 5), Trap("h", "h", kUnknown, 6, 5)}) {
    caches().ResolveTrap(trap);
  }
  ForgetTrapDefinitions();
  EXPECT_EQ(caches().LookupSpecificTrapName(kCisco, 5), "ciscoConfigChange");
  EXPECT_EQ(caches().LookupSpecificTrapName(kCisco, 77), "cisco.77");
  EXPECT_EQ(caches().LookupSpecificTrapName(kUcd, 7), "1.3.6.1.4.1.2021.7");
  EXPECT_EQ(caches().trapNames().size(), 2u);

  const std::pair<const char*, const char*> enterprises[] = {
      {"1.3.6.1.4.1.9999.5", kUnknown},  // a made-up name: the text before its last dot
      {"cisco.77", "cisco"},
      {"ciscoConfigChange", "cisco"},  // a cached trap name
      {".hidden", ".hidden"},          // a dot in first place only does not count
      {"linkDown", "linkDown"},
  };
  for (auto [trapName, enterprise] : enterprises) {
    EXPECT_EQ(caches().EnterpriseNameFromCache(trapName), enterprise) << trapName;
  }
}

TEST_P(TrapCachesTest, LoadsRebuildTheirCacheAndReportErrors) {
  AddCategories({{"Core", {{.sourceAgent = "core-1", .severity = 5}}},
                 {"Edge", {{.genericTrap = 2, .severity = 1}}}});
  AddFilters({{.sourceAgent = "10.0.0.1"}, {.genericTrap = 4}});
  Load();
  Load();  // a reload replaces, never appends
  EXPECT_THAT(caches().categories(),
              ElementsAre(Field(&TrapCategory::name, "Core"), Field(&TrapCategory::name, "Edge")));
  EXPECT_EQ(caches().filters().size(), 2u);

  std::vector<std::string> reported;
  auto report = [&](const std::string& error) { reported.push_back(error); };
  db().execute("DROP TABLE Trap_Group");
  db().execute("DROP TABLE Trap_Filter_Group");
  EXPECT_FALSE(caches().LoadCategories(report));
  EXPECT_FALSE(caches().LoadFilters(report));
  ASSERT_EQ(reported.size(), 2u);
  for (auto& text : reported) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  EXPECT_THAT(reported, ElementsAre(HasSubstr("trap_group"), HasSubstr("trap_filter_group")));
  EXPECT_THAT(caches().categories(), IsEmpty());
  EXPECT_THAT(caches().filters(), IsEmpty());

  caches().ClearCategories();
  caches().ClearFilters();
  TrapInfo trap = Trap("10.0.0.1", "core-1", kCisco, 2, 0);
  caches().ResolveTrap(trap);
  EXPECT_EQ(trap.TrapSeverity, 0);
  EXPECT_FALSE(trap.TrapIsFiltered);
  caches().ClearTrapNameCache();
  EXPECT_TRUE(caches().trapNames().empty());
}

TEST_P(TrapCachesTest, MonitoredSystemsNameTheirSources) {
  for (auto [name, address] : {std::pair{"HOST1", "10.0.0.1"}, std::pair{"host2", "10.0.0.2"},
                               std::pair{"printer", "10.0.0.3"}}) {
    db().execute("INSERT INTO System_Table (System_Name, IP_Address) VALUES (?, ?)",
                 {name, address});
  }
  // System names compare ignoring case; only the trap manager's systems (module 4) count.
  for (auto [name, module] :
       {std::pair{"host1", 4}, std::pair{"host2", 4}, std::pair{"printer", 1}}) {
    db().execute("INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, ?, 0)",
                 {name, module});
  }
  EXPECT_TRUE(caches().LoadSystems());
  EXPECT_THAT(caches().systems(),
              ElementsAre(Devices{"HOST1", "10.0.0.1"}, Devices{"host2", "10.0.0.2"}));

  std::string name;
  EXPECT_TRUE(caches().IsKnownSystem("10.0.0.2", name));
  EXPECT_EQ(name, "host2");
  EXPECT_TRUE(caches().IsKnownSystem("10.0.0.3", name));  // unknown sources are shown too
  EXPECT_EQ(name, "10.0.0.3");

  caches().AddSystem({"printer", "10.0.0.3"});
  caches().IsKnownSystem("10.0.0.3", name);
  EXPECT_EQ(name, "printer");
  caches().LoadSystems();
  EXPECT_EQ(caches().systems().size(), 2u);
  caches().ClearSystemList();
  caches().IsKnownSystem("10.0.0.1", name);
  EXPECT_EQ(name, "10.0.0.1");
}

CVD_DB_TEST_ON_ALL_ENGINES(TrapCachesTest);

}  // namespace
}  // namespace cvd::traps
