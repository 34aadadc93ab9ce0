// The IETF base modules and a module of our own, run through mosy and compiled into a store by
// liboidforge.so's MpCompileFile, checked against smidump's reading of the same files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "mib/oidforge/compile_exports.h"
#include "mib/oidforge/store_exports.h"
#include "mib/store/mib_tree.h"
#include "mib/store/tree_queries.h"
#include "mib/testsupport/fixture_mibs.h"
#include "mib/testsupport/mosy_fixture.h"
#include "mib/testsupport/smidump_oracle.h"

namespace cvd::mib::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps one store through all the compiles of a test. store_ starts null and is passed by address,
// so the first MpCompileFile creates the store and later ones add to it.
class BaseModulesTest : public MosyFolderTest {
 protected:
  ~BaseModulesTest() override { MpReleaseMasterMib(store_); }

  // mosy in the current folder, then the compile of the definitions file it wrote.
  int CompileModule(const std::string& mibFile) {
    // -1 is none of the compiler's status codes, so a failure of mosy cannot be mistaken for one
    // of the compile.
    if (Mosy({mibFile}).exitCode != 0) return -1;
    return MpCompileFile("mymibs.def", &store_);
  }
  // The order of kBaseModules matters, as a module's imports must be in the store before it. The
  // function returns void because ASSERT_EQ requires that.
  void CompileBaseModules() {
    for (const std::string& module : kBaseModules) {
      ASSERT_EQ(CompileModule(BaseModuleFile(module)), MP_SUCCESS) << module << "\n" << Log();
    }
  }
  // The first trap of that name, or null. The pointer leads into the store's own list, so use it
  // before the next compile changes that list.
  const _MIB_TRAP* Trap(const std::string& name) const {
    for (const _MIB_TRAP& trap : store_->traps) {
      if (trap.name == name) return &trap;
    }
    return nullptr;
  }

  _MIB_LIST* store_ = nullptr;
};

// Writes each value as "up=1" and keeps the stored order, so that ElementsAre checks the order
// too.
std::vector<std::string> Labels(const std::vector<_MIB_ENUM_VALUE>& enums) {
  std::vector<std::string> labels;
  for (const _MIB_ENUM_VALUE& e : enums) labels.push_back(e.label + "=" + std::to_string(e.value));
  return labels;
}

TEST_F(BaseModulesTest, CompilesTheBaseModulesInImportOrder) {
  CompileBaseModules();
  std::string log = Log();
  EXPECT_TRUE(log.ends_with("Success: IF-MIB mib inserted.\n")) << log;
  for (const std::string& module : kBaseModules) {
    // Both lines are matched as one text, so a warning logged between them would fail the test.
    EXPECT_THAT(log, HasSubstr("Adding mib...\nSuccess: " + module + " mib inserted.\n"));
  }
  // mosy writes every parent before its children: nothing is put aside.
  EXPECT_THAT(log, Not(HasSubstr("Could not translate")));
  ASSERT_EQ(store_->modules.size(), kBaseModules.size());
  for (std::size_t i = 0; i < kBaseModules.size(); ++i) {
    // Ids count from 1 in the order of compilation: the module at index 0 has id 1.
    EXPECT_EQ(store_->modules[i].id, i + 1);
    EXPECT_EQ(store_->modules[i].name, kBaseModules[i]);
  }
  EXPECT_EQ(store_->modules.back().oid, "1.3.6.1.2.1.31");

  MibNode* oper = MpFindNodeGivenName("ifOperStatus", store_->root.get());
  ASSERT_NE(oper, nullptr);
  EXPECT_EQ(ConstructOid(*oper), "1.3.6.1.2.1.2.2.1.8");
  // The node shows the definition compiled last, so the status is IF-MIB's current and not the
  // mandatory of RFC1213-MIB.
  EXPECT_EQ(oper->attributes,
            MakeAttributes(kKindColumn, kAccessReadOnly, kStatusCurrent, kSyntaxInteger));
  // Enumerated values belong to the node, not to one definition. RFC1213-MIB brings 1 to 3; IF-MIB
  // repeats those, which AddEnumValue skips, and appends 4 to 7.
  EXPECT_THAT(Labels(oper->enums), ElementsAre("up=1", "down=2", "testing=3", "unknown=4",
                                               "dormant=5", "notPresent=6", "lowerLayerDown=7"));
  // RFC1213-MIB's older definition of the same column stays beneath IF-MIB's.
  ASSERT_EQ(oper->definitions.size(), 2u);
  // AddObject inserts a further module's definition at the front, which leaves the older one at
  // index 1.
  EXPECT_EQ(AttributeStatus(oper->definitions[1].attributes), kStatusMandatory);

  const _MIB_TRAP* linkDown = Trap("linkDown");
  ASSERT_NE(linkDown, nullptr);
  // The notification's OID is 1.3.6.1.6.3.1.1.5.3: the last arc is the trap number and the rest is
  // the enterprise.
  EXPECT_EQ(linkDown->enterpriseOid, "1.3.6.1.6.3.1.1.5");
  EXPECT_EQ(linkDown->enterpriseName, "snmpTraps");
  EXPECT_EQ(linkDown->number, 3u);
  EXPECT_THAT(linkDown->variables, ElementsAre("ifIndex", "ifAdminStatus", "ifOperStatus"));
  EXPECT_THAT(linkDown->modules, ElementsAre(10u));

  // The store saves and loads back whole.
  std::size_t nodes = CountTreeNodes(store_->root.get());
  ASSERT_EQ(MpSaveMibs("mymibs.bin", store_), MP_SUCCESS);
  _MIB_LIST* loaded = nullptr;
  ASSERT_EQ(MpLoadMibs("mymibs.bin", &loaded), MP_SUCCESS);
  EXPECT_EQ(CountTreeNodes(loaded->root.get()), nodes);
  EXPECT_EQ(loaded->traps.size(), store_->traps.size());
  EXPECT_EQ(loaded->modules.size(), kBaseModules.size());
  // The loaded store is separate from store_, which the fixture's destructor releases, so it needs
  // its own release.
  MpReleaseMasterMib(loaded);

  // Compiling a module again changes nothing but says so.
  ASSERT_EQ(CompileModule(BaseModuleFile("IF-MIB")), MP_SUCCESS);
  // On a recompile AddObject finds the module's own definition at each node and updates it in
  // place, which is why the counts below must not grow.
  EXPECT_TRUE(Log().ends_with("Adding mib...\nIF-MIB mib already present. Recompiled.\n"));
  EXPECT_EQ(CountTreeNodes(store_->root.get()), nodes);
  EXPECT_EQ(store_->modules.size(), kBaseModules.size());
}

// Gives a set because smidump's "readwrite" is accepted for read-write and read-create alike. An
// unknown word gives the empty set, which no stored access can match.
std::set<int> AccessCodesFor(const std::string& smidumpAccess) {
  if (smidumpAccess == "readonly") return {kAccessReadOnly};
  if (smidumpAccess == "readwrite") return {kAccessReadWrite, kAccessReadCreate};
  if (smidumpAccess == "readcreate") return {kAccessReadCreate};
  if (smidumpAccess == "noaccess") return {kAccessNotAccessible};
  if (smidumpAccess == "notifyonly") return {kAccessForNotify};
  if (smidumpAccess == "writeonly") return {kAccessWriteOnly};
  return {};
}

int StatusCodeFor(const std::string& smidumpStatus) {
  if (smidumpStatus == "current") return kStatusCurrent;
  if (smidumpStatus == "deprecated") return kStatusDeprecated;
  if (smidumpStatus == "obsolete") return kStatusObsolete;
  // Any other word counts as mandatory, the status that the older modules use.
  return kStatusMandatory;
}

// enums points into the node itself, so a StoredLeaf is good only while the store lives unchanged.
struct StoredLeaf {
  std::string oid;
  std::uint32_t attributes = 0;
  const std::vector<_MIB_ENUM_VALUE>* enums = nullptr;
};

// The scalars and columns that the module defines in the store.
std::map<std::string, StoredLeaf> LeavesOf(_MIB_LIST& store, std::uint32_t moduleId) {
  std::map<std::string, StoredLeaf> leaves;
  ForEachInPreorder(store.root.get(), [&](MibNode& node) {
    // Goes through all definitions of a node instead of its shown attributes, since a later module
    // may have covered this module's definition, as IF-MIB does with ifOperStatus.
    for (const _MIB_NODE_DEF& definition : node.definitions) {
      std::uint8_t kind = AttributeKind(definition.attributes);
      if (definition.moduleId != moduleId || (kind != kKindScalar && kind != kKindColumn)) continue;
      leaves[definition.name] = {ConstructOid(node), definition.attributes, &node.enums};
    }
  });
  return leaves;
}

// Every leaf and every trap that a base module brings into the store is the one smidump reads
// in the same file; RFC-1215's sample traps are the only ones left out.
TEST_F(BaseModulesTest, TheStoreAgreesWithSmidumpOnEveryBaseModule) {
  if (!SmidumpAvailable()) {
    GTEST_SKIP() << "smidump missing; run scripts/install-deps";
  }
  CompileBaseModules();
  std::size_t leavesCompared = 0, trapsCompared = 0;
  for (std::size_t i = 0; i < kBaseModules.size(); ++i) {
    const std::string& module = kBaseModules[i];
    SCOPED_TRACE(module);
    std::uint32_t moduleId = store_->modules.at(i).id;
    OracleModule oracle;
    ASSERT_TRUE(RunSmidump(SMIDUMP_PROGRAM, BaseModuleFile(module), IETF_MIB_DIR, oracle));

    auto leaves = LeavesOf(*store_, moduleId);
    // Equal counts, together with finding every expected name below, rule out extra leaves in the
    // store.
    EXPECT_EQ(leaves.size(), oracle.leaves.size());
    for (const auto& [name, expected] : oracle.leaves) {
      SCOPED_TRACE(name);
      auto stored = leaves.find(name);
      ASSERT_NE(stored, leaves.end());
      EXPECT_EQ(stored->second.oid, expected.oid);
      ++leavesCompared;
      EXPECT_TRUE(AccessCodesFor(expected.access).count(AttributeAccess(stored->second.attributes)))
          << expected.access;
      EXPECT_EQ(AttributeStatus(stored->second.attributes), StatusCodeFor(expected.status));
      std::set<std::string> labels;
      for (const std::string& label : Labels(*stored->second.enums)) labels.insert(label);
      // Checked in one direction only: the node's values are shared between modules, so for
      // RFC1213-MIB's ifOperStatus the store holds seven while smidump reports three.
      for (const auto& [label, number] : expected.namedNumbers) {
        EXPECT_TRUE(labels.count(label + "=" + number)) << label << "=" << number;
      }
    }

    std::map<std::string, const _MIB_TRAP*> traps;
    for (const _MIB_TRAP& trap : store_->traps) {
      // A trap lists the ids of the modules that define it, so one trap can be compared under more
      // than one module.
      if (std::find(trap.modules.begin(), trap.modules.end(), moduleId) != trap.modules.end()) {
        traps[trap.name] = &trap;
      }
    }
    if (module == "RFC-1215") {
      EXPECT_EQ(oracle.notifications.size(), 6u);
      EXPECT_TRUE(traps.empty());
      // Leaves out the count and trap comparisons below, which would expect the six sample traps
      // in the store.
      continue;
    }
    EXPECT_EQ(traps.size(), oracle.notifications.size());
    for (const auto& [name, expected] : oracle.notifications) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(traps.count(name));
      std::string enterprise = expected.oid.substr(0, expected.oid.rfind('.'));
      // A 0 before the last arc is not part of the enterprise: 1.3.6.1.4.1.32473.99.0.1 first
      // gives 1.3.6.1.4.1.32473.99.0, then 1.3.6.1.4.1.32473.99, with trap number 1.
      if (enterprise.ends_with(".0")) enterprise.resize(enterprise.size() - 2);
      EXPECT_EQ(traps[name]->enterpriseOid, enterprise);
      EXPECT_EQ(std::to_string(traps[name]->number),
                expected.oid.substr(expected.oid.rfind('.') + 1));
      // Compares whole lists, so the variables must also come in the same order.
      EXPECT_EQ(traps[name]->variables, expected.objects);
      ++trapsCompared;
    }
  }
  // Lower bounds make sure that the loops compared something; an oracle and a store that were both
  // empty would otherwise pass.
  EXPECT_GT(leavesCompared, 250u);
  EXPECT_GT(trapsCompared, 4u);
}

// A MIB file whose folder and name hold blanks, with a convention, a table, a column added to
// another module's row and a notification below the module's ".0".
TEST_F(BaseModulesTest, CompilesAModuleFromAFileNameWithBlanks) {
  // The test module adds a column to a row of IF-MIB, so that row must be in the store first.
  CompileBaseModules();
  fs::create_directories(dir_ / "my mibs");
  std::string text = kTestMib;
  // The 6 is the length of the placeholder. If the template lacked it, find would return npos and
  // replace would throw.
  text.replace(text.find("@LONG@"), 6, "A colour of the test.");
  // The temporary stream closes at the end of this statement, so the text is on disk before mosy
  // opens the file.
  std::ofstream(dir_ / "my mibs/CVD TEST-MIB.mib") << text;
  ASSERT_EQ(CompileModule((dir_ / "my mibs/CVD TEST-MIB.mib").string()), MP_SUCCESS) << Log();
  EXPECT_TRUE(Log().ends_with("Adding mib...\nSuccess: CVD-TEST-MIB mib inserted.\n"));
  EXPECT_EQ(store_->modules.back().oid, "1.3.6.1.4.1.32473.99");

  MibNode* colour = MpFindNodeGivenOid("1.3.6.1.4.1.32473.99.1.1", store_->root.get());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->name, "cvdColour");
  EXPECT_EQ(colour->description, "A colour of the test.");
  EXPECT_EQ(colour->attributes,
            MakeAttributes(kKindScalar, kAccessReadWrite, kStatusCurrent, kSyntaxInteger));
  EXPECT_THAT(Labels(colour->enums), ElementsAre("red=1", "green=2", "blue=3"));
  EXPECT_EQ(MpFindNodeGivenOid("1.3.6.1.4.1.32473.99.1", store_->root.get())->name, "cvdObjects");
  // The arc 0 is a level of its own here, and the lookup by arcs goes through it like any other.
  std::uint32_t event[] = {1, 3, 6, 1, 4, 1, 32473, 99, 0, 1};
  ASSERT_NE(FindNodeGivenArcs(event, store_->root.get()), nullptr);
  EXPECT_EQ(FindNodeGivenArcs(event, store_->root.get())->name, "cvdEvent");

  MibNode* added = MpFindNodeGivenOid("1.3.6.1.2.1.2.2.1.99", store_->root.get());
  ASSERT_NE(added, nullptr);
  // The new leaf is a column and not a scalar because KindOf looks at its parent, which is a row
  // even though another module defined it.
  EXPECT_EQ(added->attributes,
            MakeAttributes(kKindColumn, kAccessReadOnly, kStatusDeprecated, kSyntaxCounter));

  const _MIB_TRAP* cvdEvent = Trap("cvdEvent");
  ASSERT_NE(cvdEvent, nullptr);
  // The enterprise is the module's own node, without the 0 that stands before the last arc in the
  // event's OID.
  EXPECT_EQ(cvdEvent->enterpriseOid, "1.3.6.1.4.1.32473.99");
  EXPECT_EQ(cvdEvent->enterpriseName, "cvdTestMib");
  EXPECT_EQ(cvdEvent->number, 1u);
  EXPECT_THAT(cvdEvent->variables, ElementsAre("cvdColour", "cvdName"));
}

}  // namespace
}  // namespace cvd::mib::testing
