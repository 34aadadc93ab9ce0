/*
 * Checks TrapInCategory without a database: one fixed list of categories, two base traps and a
 * table of calls with the answer each must give. A category holds a trap only if a single
 * definition fits it in source, enterprise, numbers and keyword together.
 */
#include <gtest/gtest.h>

#include "console/traps/tests/test_traps.h"
#include "console/traps/trap_matching.h"

namespace cvd::traps {
namespace {

using namespace cvd::traps::testing;

TEST(CategoryMatchTest, ATrapBelongsToACategoryWhenOneDefinitionMatchesInEveryField) {
  const std::vector<TrapCategory> categories = {
      {"Core",
       {{.sourceAgent = "core-1",
         .enterpriseOid = kCisco,
         .genericTrap = 6,
         .specificTrap = 5,
         .eventDescription = "FAN"},
        {.sourceAgent = "10.0.0.9", .enterpriseOid = kCisco, .genericTrap = 2}}},
      // A second category of the same name is never looked at.
      {"CORE", {{}}},
      {"Empty", {}},
      {"Anything", {{}}},
  };
  // fanTrap fits the first Core definition: "Core-1" equals "core-1" and the bindings contain
  // "fan". linkDown fits the second one by address alone, as no definition names "edge-9".
  const TrapInfo fanTrap = Trap("10.0.0.1", "Core-1", kCisco, 6, 5, "chassis fan failed");
  const TrapInfo linkDown = Trap("10.0.0.9", "edge-9", kCisco, 2, 0, "");

  struct Case {
    const char* what;
    TrapInfo trap;
    const char* category;
    bool expected;
  };
  // The four Core rows that expect false also guard the look-up by name: the wildcard in "CORE"
  // would accept those traps if the search went past the first category of that name.
  const Case cases[] = {
      {"all fields match, names ignoring case", fanTrap, "core", true},
      {"source by address", linkDown, "Core", true},
      {"keyword missing", Trap("10.0.0.1", "core-1", kCisco, 6, 5, "power"), "Core", false},
      {"other specific number", Trap("10.0.0.1", "core-1", kCisco, 6, 6, "fan"), "Core", false},
      {"enterprise counts whatever the generic number",
       Trap("10.0.0.9", "edge-9", "1.3.6.1.4.1.11", 2, 0, ""), "Core", false},
      {"OID compared exactly", Trap("10.0.0.9", "edge-9", "1.3.6.1.4.1.9.0", 2, 0, ""), "Core",
       false},
      {"category without definitions", fanTrap, "Empty", false},
      {"unknown category", fanTrap, "Nobody", false},
      {"wildcard definition", linkDown, "anything", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrapInCategory(c.trap, c.category, categories), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace cvd::traps
