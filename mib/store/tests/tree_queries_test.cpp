#include "mib/store/tree_queries.h"

#include <gtest/gtest.h>

#include "mib/store/mib_tree.h"
#include "mib/store/tests/store_fixture.h"

namespace cvd::mib {
namespace {

using testing::Define;
using testing::SampleStore;

const char* NameOf(const MibNode* node) { return node != nullptr ? node->name.c_str() : "(none)"; }

TEST(TreeQueries, FindNodeGivenOidMatchesEveryArcExactly) {
  auto store = SampleStore();
  Define(*store, "1.3.6.1.2.1.1.1.0", 1, "instanceChild");  // a child with arc 0
  Define(*store, "1.3.6.1.4.1.4294967295", 1, "highArc");
  struct Case {
    const char* oid;
    const char* found;
  } cases[] = {
      {"1.3.6.1.2.1.1.1", "sysDescr"},
      {"1.3.6.1.2.1.1.1.0", "sysDescr"},  // the instance suffix, even over a child with arc 0
      {"1.3.6.1.2.1.1.1.0.0", "instanceChild"},  // its own instance suffix
      {"1.3.6.1.4.1.99999.1.1.1.5", "(none)"},   // a table index is not ignored
      {"1.3.6.1.4.1.99999.1.1.1", "acmePortState"},
      {"1.3.", "org"},
      {"1", "iso"},
      {"1.0", "iso"},
      {"", "(none)"},
      {"1.3.06.1", "(none)"},
      {"1..3", "(none)"},
      {".1", "(none)"},
      {"+1", "(none)"},
      {"1.3.6.1x", "(none)"},
      {"1.3.6.1.4.1.4294967295", "(none)"},  // above 2147483647: never matches
      {"1.3.6.1.4.1.-1", "highArc"},         // the same 32-bit pattern
      {"1.3.6.1.4.1.-0", "(none)"},
      {"2", "(none)"},
      {"1.3.6.1.2.1.1.3", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(NameOf(FindNodeGivenOid(c.oid, store->root.get())), c.found) << c.oid;
  }
  EXPECT_EQ(FindNodeGivenOid("1.3", nullptr), nullptr);

  // A search that starts below the top level reads the OID from that level on.
  MibNode* internet = FindNodeGivenOid("1.3.6.1", store->root.get());
  EXPECT_STREQ(NameOf(FindNodeGivenOid("4.1.99999", internet->firstChild.get())), "acme");
}

TEST(TreeQueries, FindNodeGivenNamePrefersANodeToItsDescendantsAndEarlierSiblings) {
  auto store = SampleStore();
  // "shared" is the name of a second top-level node and of a node deep in the first subtree.
  Define(*store, "2", 4, "shared");
  Define(*store, "1.3.6.1.2.1.1.3", 4, "shared");
  EXPECT_EQ(ConstructOid(*FindNodeGivenName("shared", store->root.get())), "1.3.6.1.2.1.1.3");
  EXPECT_EQ(ConstructOid(*FindNodeGivenName("shared", store->root->next.get())), "2");

  // mib-2 is defined by two modules; a node matches by any of its definitions' names, before
  // a descendant of the same name.
  FindNodeGivenOid("1.3.6.1.2.1", store->root.get())->definitions.back().name = "mib2";
  Define(*store, "1.3.6.1.2.1.1.4", 4, "mib2");
  EXPECT_EQ(ConstructOid(*FindNodeGivenName("mib2", store->root.get())), "1.3.6.1.2.1");

  EXPECT_EQ(FindNodeGivenName("SYSDESCR", store->root.get()), nullptr) << "case counts";
  EXPECT_EQ(FindNodeGivenName("sysDescr", nullptr), nullptr);
  // A search from a node covers it, its descendants and its following siblings only.
  MibNode* mgmt = FindNodeGivenOid("1.3.6.1.2", store->root.get());
  EXPECT_EQ(FindNodeGivenName("acme", mgmt->firstChild.get()), nullptr);
  EXPECT_NE(FindNodeGivenName("acme", mgmt), nullptr);
}

TEST(TreeQueries, FindNodeGivenArcsTakesNoArcForAnInstanceSuffix) {
  auto store = SampleStore();
  Define(*store, "1.3.6.1.2.1.1.1.0", 1, "instanceChild");
  Define(*store, "1.3.6.1.4.1.4294967295", 1, "highArc");
  struct Case {
    std::vector<std::uint32_t> arcs;
    const char* found;
  } cases[] = {
      {{1, 3, 6, 1, 2, 1, 1, 1}, "sysDescr"},
      {{1, 3, 6, 1, 2, 1, 1, 1, 0}, "instanceChild"},
      {{1, 3, 6, 1, 2, 1, 1, 2, 0}, "(none)"},
      {{1, 3, 6, 1, 4, 1, 4294967295u}, "highArc"},
      {{1}, "iso"},
      {{}, "(none)"},
      {{2}, "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(NameOf(FindNodeGivenArcs(c.arcs, store->root.get())), c.found) << c.found;
  }
}

TEST(TreeQueries, FindNodeInModuleMatchesNameAndModuleTogether) {
  auto store = SampleStore();
  Define(*store, "2", 4, "shared");
  Define(*store, "1.3.6.1.2.1.1.3", 5, "shared");
  EXPECT_EQ(ConstructOid(*FindNodeInModule("shared", 4, store->root.get())), "2");
  EXPECT_EQ(ConstructOid(*FindNodeInModule("shared", 5, store->root.get())), "1.3.6.1.2.1.1.3");
  EXPECT_EQ(FindNodeInModule("shared", 6, store->root.get()), nullptr);
  EXPECT_EQ(FindNodeInModule("shared", 4, nullptr), nullptr);
}

TEST(TreeQueries, ConstructOidPrintsEveryArcAsASigned32BitNumber) {
  auto store = SampleStore();
  EXPECT_EQ(ConstructOid(*store->root), "1");
  EXPECT_EQ(ConstructOid(*store->root->firstChild), "1.3");
  Define(*store, "1.3.6.1.4.1.3000000000", 1, "high");
  MibNode* high = FindNodeGivenName("high", store->root.get());
  EXPECT_EQ(ConstructOid(*high), "1.3.6.1.4.1.-1294967296");
  EXPECT_EQ(FindNodeGivenOid(ConstructOid(*high), store->root.get()), high);
}

TEST(TreeQueries, CountNodesGivesDescendantsAndChildren) {
  auto store = SampleStore();
  Define(*store, "2", 4, "second");
  ForEachInPreorder(store->root.get(), [](MibNode& node) {
    node.total = 99;
    node.nextLevel = 99;
  });
  CountNodes(store->root.get());
  EXPECT_EQ(store->root->total, 15u);
  EXPECT_EQ(store->root->nextLevel, 1u);
  EXPECT_EQ(store->root->next->total, 0u);
  MibNode* acme = FindNodeGivenName("acme", store->root.get());
  EXPECT_EQ(acme->total, 4u);
  EXPECT_EQ(acme->nextLevel, 2u);
  EXPECT_EQ(CountTreeNodes(store->root.get()), 17u);
}

}  // namespace
}  // namespace cvd::mib
