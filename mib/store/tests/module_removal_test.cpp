#include "mib/store/module_removal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mib/store/mib_tree.h"
#include "mib/store/store_codec.h"
#include "mib/store/tests/store_fixture.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib {
namespace {

using testing::Define;
using testing::kPlainNode;
using testing::SampleStore;

// Every node that a module defines: OID -> the name of that module's definition.
std::map<std::string, std::string> NodesOf(const _MIB_LIST& store, std::uint32_t moduleId) {
  std::map<std::string, std::string> nodes;
  ForEachInPreorder(store.root.get(), [&](const MibNode& node) {
    for (const _MIB_NODE_DEF& definition : node.definitions) {
      if (definition.moduleId == moduleId) nodes[ConstructOid(node)] = definition.name;
    }
  });
  return nodes;
}

TEST(ModuleRemoval, NodeDefinedByTwoModulesShowsTheOneThatStays) {
  auto store = SampleStore();
  MibNode* mib2 = FindNodeGivenOid("1.3.6.1.2.1", store->root.get());
  ASSERT_EQ(mib2->description, "The MIB module for managed nodes");  // module 2, compiled last
  mib2->definitions.back().description = "module 1's description";

  // Removing the older definition keeps what the node shows.
  auto older = SampleStore();
  MibNode* olderMib2 = FindNodeGivenOid("1.3.6.1.2.1", older->root.get());
  RemoveModuleDefinitions(1, older->root->firstChild->firstChild);  // from 1.3.6 down
  ASSERT_EQ(olderMib2->definitions.size(), 1u);
  EXPECT_EQ(olderMib2->definitions[0].moduleId, 2u);
  EXPECT_EQ(olderMib2->description, "The MIB module for managed nodes");

  // Removing the newest one shows the older definition: name, description and attributes.
  mib2->definitions.back().attributes =
      MakeAttributes(kKindScalar, kAccessReadOnly, kStatusObsolete, kSyntaxGauge);
  RemoveModuleDefinitions(2, store->root);
  ASSERT_EQ(mib2, FindNodeGivenOid("1.3.6.1.2.1", store->root.get()));
  EXPECT_EQ(mib2->name, "mib-2");
  EXPECT_EQ(mib2->description, "module 1's description");
  EXPECT_EQ(mib2->attributes,
            MakeAttributes(kKindScalar, kAccessReadOnly, kStatusObsolete, kSyntaxGauge));
  // Module 2's own nodes below it went with it.
  EXPECT_EQ(FindNodeGivenOid("1.3.6.1.2.1.1", store->root.get()), nullptr);
  EXPECT_EQ(mib2->firstChild, nullptr);
}

TEST(ModuleRemoval, ModuleThatOthersBuildOnLeavesThemWhole) {
  auto store = SampleStore();
  // Module 4 hangs its nodes below module 3's acmeTable, and module 3's acmeMode has nothing
  // of anyone else below it.
  Define(*store, "1.3.6.1.4.1.99999.1.1.1.7", 4, "acmeExtension");
  Define(*store, "1.3.6.1.4.1.99999.1.1.1.7.1", 4, "acmeExtraCounter");
  auto module4 = NodesOf(*store, 4);

  RemoveModuleDefinitions(3, store->root);

  auto after = NodesOf(*store, 4);
  for (const auto& [oid, name] : module4) {
    EXPECT_EQ(after[oid], name) << "module 4 keeps " << oid;
  }
  EXPECT_TRUE(NodesOf(*store, 3).empty());
  EXPECT_EQ(FindNodeGivenOid("1.3.6.1.4.1.99999.2", store->root.get()), nullptr);
  // The parents module 4 needs stay, showing what they showed, now held by module 4.
  MibNode* column = FindNodeGivenOid("1.3.6.1.4.1.99999.1.1.1", store->root.get());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->name, "acmePortState");
  EXPECT_EQ(column->description, "The state of a port");
  EXPECT_EQ(column->definitions.at(0).moduleId, 4u);
  EXPECT_EQ(FindNodeGivenOid("1.3.6.1.4.1.99999", store->root.get())->definitions.at(0).moduleId,
            4u);
  // Nothing of other modules elsewhere changed.
  EXPECT_EQ(NodesOf(*store, 2), NodesOf(*SampleStore(), 2));

  // The store saves and loads whole; removing module 4 now takes the kept parents too.
  CountNodes(store->root.get());
  auto loaded = ParseStore(SerializeStore(*store));
  EXPECT_EQ(NodesOf(*loaded, 4).size(), module4.size() + 4);
  RemoveModuleDefinitions(4, loaded->root);
  EXPECT_EQ(FindNodeGivenOid("1.3.6.1.4.1.99999", loaded->root.get()), nullptr);
  EXPECT_NE(FindNodeGivenOid("1.3.6.1.4.1", loaded->root.get()), nullptr);
}

TEST(ModuleRemoval, TopLevelNodesAndLevelsBelowTheStart) {
  auto store = SampleStore();
  Define(*store, "2", 5, "second");
  Define(*store, "2.1", 5, "secondChild");
  Define(*store, "3", 6, "third");

  // Only the level given and what lies below it is worked on.
  MibNode* acme = FindNodeGivenName("acme", store->root.get());
  RemoveModuleDefinitions(3, acme->firstChild);
  EXPECT_EQ(acme->firstChild, nullptr);
  EXPECT_EQ(acme->definitions.size(), 1u) << "the start's parent is not part of the level";

  // Removing a top-level node, the first one included, relinks the store's root.
  RemoveModuleDefinitions(5, store->root);
  EXPECT_EQ(store->root->name, "iso");
  EXPECT_EQ(store->root->next->name, "third");
  RemoveModuleDefinitions(1, store->root);
  ASSERT_NE(store->root, nullptr);
  EXPECT_EQ(store->root->name, "iso") << "iso still holds the nodes of modules 2 and 3";
  RemoveModuleDefinitions(2, store->root);
  EXPECT_EQ(ConstructOid(*FindNodeGivenName("acme", store->root.get())), "1.3.6.1.4.1.99999");
  EXPECT_EQ(FindNodeGivenOid("1.3.6.1.2", store->root.get()), nullptr);
  RemoveModuleDefinitions(3, store->root);
  EXPECT_EQ(store->root->name, "third");
  EXPECT_EQ(store->root->next, nullptr);
  RemoveModuleDefinitions(6, store->root);
  EXPECT_EQ(store->root, nullptr);
  RemoveModuleDefinitions(6, store->root);  // no tree: nothing to do
}

TEST(ModuleRemoval, DefinitionThatIsNotShownGoesQuietly) {
  auto store = testing::MinimalStore();
  Define(*store, "1", 2, "isoTwo", kPlainNode, "two");
  RemoveModuleDefinitions(1, store->root);
  ASSERT_EQ(store->root->definitions.size(), 1u);
  EXPECT_EQ(store->root->name, "isoTwo");
  EXPECT_EQ(store->root->description, "two");
}

}  // namespace
}  // namespace cvd::mib
