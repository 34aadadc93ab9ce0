// Hand-written definitions files, each showing one rule of the compiler, with the exact log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mib/compiler/tests/compile_fixture.h"
#include "mib/store/store_codec.h"

namespace cvd::mib::testing {
namespace {

using ::testing::ElementsAre;

// The expected logs start with this line; a file that cannot be opened logs its error without it.
constexpr char kAdding[] = "Adding mib...\n";
// The last line of the log when a compile returns MP_INCOMPLETE_MIB.
constexpr char kIncomplete[] =
    "Error: Mib may be incomplete or you may need to compile other mibs before this.\n";

// Turns enumerations into "label=value" strings in stored order, so one matcher checks labels,
// values and order together.
std::vector<std::string> Labels(const std::vector<_MIB_ENUM_VALUE>& enums) {
  std::vector<std::string> labels;
  for (const _MIB_ENUM_VALUE& e : enums) labels.push_back(e.label + "=" + std::to_string(e.value));
  return labels;
}

TEST_F(CompileTest, InsertsANewModuleWithItsNodesConventionsAndTraps) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  EXPECT_EQ(TakeLog(), std::string(kAdding) + "Success: BASE-MIB mib inserted.\n");
  ASSERT_EQ(store_.modules.size(), 1u);
  EXPECT_EQ(store_.modules[0].id, 1u);
  EXPECT_EQ(store_.modules[0].name, "BASE-MIB");
  // The base text has no %module line, so the module record has no OID.
  EXPECT_EQ(store_.modules[0].oid, "");
  // No line of the text names a community; the compile of a new store adds "public" itself.
  ASSERT_EQ(store_.communities.size(), 1u);
  EXPECT_EQ(store_.communities[0].id, 1u);
  EXPECT_EQ(store_.communities[0].name, "public");

  MibNode* iso = Node("1");
  ASSERT_EQ(iso, store_.root.get());
  EXPECT_EQ(iso->name, "iso");
  // A %node line carries no syntax, access or status, so the codes for empty words apply: object
  // identifier, none and mandatory.
  EXPECT_EQ(iso->attributes,
            MakeAttributes(kKindNode, kAccessNone, kStatusMandatory, kSyntaxObjectId));
  // total counts the nodes below, not the node itself: the base text defines 15 nodes, so iso has
  // 14. nextLevel counts direct children, here org alone.
  EXPECT_EQ(iso->total, 14u);
  EXPECT_EQ(iso->nextLevel, 1u);
  MibNode* sysDescr = Node("1.3.6.1.2.1.1.1");
  ASSERT_NE(sysDescr, nullptr);
  EXPECT_EQ(sysDescr->attributes,
            MakeAttributes(kKindScalar, kAccessReadOnly, kStatusCurrent, kSyntaxString));
  EXPECT_EQ(sysDescr->description, "The system's description.");
  ASSERT_EQ(sysDescr->definitions.size(), 1u);
  EXPECT_EQ(sysDescr->definitions[0].moduleId, 1u);
  EXPECT_EQ(sysDescr->definitions[0].name, "sysDescr");

  ASSERT_EQ(store_.textualConventions.size(), 2u);
  EXPECT_EQ(store_.textualConventions[1].name, "TruthValue");
  EXPECT_EQ(store_.textualConventions[1].syntax, "INTEGER");
  EXPECT_THAT(Labels(store_.textualConventions[1].enums), ElementsAre("true=1", "false=2"));

  const _MIB_TRAP* coldStart = Trap("coldStart");
  ASSERT_NE(coldStart, nullptr);
  // The %trap line gives the enterprise as a number; its name comes from the node registered at
  // that OID.
  EXPECT_EQ(coldStart->enterpriseName, "snmpTraps");
  EXPECT_EQ(coldStart->enterpriseOid, "1.3.6.1.6.3.1.1.5");
  EXPECT_EQ(coldStart->number, 1u);
  EXPECT_EQ(coldStart->description, "Starting again.");
  EXPECT_THAT(coldStart->variables, ElementsAre("sysDescr"));
  EXPECT_THAT(coldStart->modules, ElementsAre(1u));
  // Saving the store is a further check that the compile left it consistent.
  EXPECT_NO_THROW(SerializeStore(store_));
}

TEST_F(CompileTest, ObjectsTakeTheirKindSyntaxAccessStatusAndEnumerations) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  // The same %leaf keyword gives a column below a row and a scalar below a plain node. Colour
  // resolves through TruthValue to INTEGER, while Loop1 and Loop2 name each other and must end as
  // unknown instead of looping. "any-word" becomes the access code for other words, and the
  // missing status becomes mandatory.
  ASSERT_EQ(Compile(R"(%mib TWO-MIB
%textconv Colour TruthValue
%textconv Loop1 Loop2
%textconv Loop2 Loop1
%node two 1.3.6.1.4.1.9
%table twoTable 1.3.6.1.4.1.9.1 Aggregate not-accessible current --A table.
%row twoEntry 1.3.6.1.4.1.9.1.1 Aggregate not-accessible current --A row.
%leaf twoIndex 1.3.6.1.4.1.9.1.1.1 INTEGER not-accessible current --An index.
%leaf twoName 1.3.6.1.4.1.9.1.1.2 DisplayString read-create deprecated --A name.
%leaf twoColour 1.3.6.1.4.1.9.2 Colour read-write obsolete --A colour.
%ev twoColour red 1
%ev twoColour green 2
%ev twoColour blue 2
%leaf twoLoop 1.3.6.1.4.1.9.3 Loop1 write-only mandatory --Never resolves.
%leaf twoOdd 1.3.6.1.4.1.9.4 counter64 any-word
)"),
            MP_SUCCESS);
  struct Case {
    const char* oid;
    std::uint32_t attributes;
  } cases[] = {
      {"1.3.6.1.4.1.9", MakeAttributes(kKindNode, kAccessNone, kStatusMandatory, kSyntaxObjectId)},
      {"1.3.6.1.4.1.9.1",
       MakeAttributes(kKindTable, kAccessNotAccessible, kStatusCurrent, kSyntaxAggregate)},
      {"1.3.6.1.4.1.9.1.1",
       MakeAttributes(kKindRow, kAccessNotAccessible, kStatusCurrent, kSyntaxAggregate)},
      {"1.3.6.1.4.1.9.1.1.1",
       MakeAttributes(kKindColumn, kAccessNotAccessible, kStatusCurrent, kSyntaxInteger)},
      {"1.3.6.1.4.1.9.1.1.2",
       MakeAttributes(kKindColumn, kAccessReadCreate, kStatusDeprecated, kSyntaxString)},
      {"1.3.6.1.4.1.9.2",
       MakeAttributes(kKindScalar, kAccessReadWrite, kStatusObsolete, kSyntaxInteger)},
      {"1.3.6.1.4.1.9.3",
       MakeAttributes(kKindScalar, kAccessWriteOnly, kStatusMandatory, kSyntaxUnknown)},
      {"1.3.6.1.4.1.9.4",
       MakeAttributes(kKindScalar, kAccessOther, kStatusMandatory, kSyntaxCounter64)},
  };
  for (const Case& c : cases) {
    MibNode* node = Node(c.oid);
    ASSERT_NE(node, nullptr) << c.oid;
    EXPECT_EQ(node->attributes, c.attributes) << c.oid;
    // The node and the definition recorded for the module must agree, as TWO-MIB is the one module
    // that defines these nodes.
    EXPECT_EQ(node->definitions.at(0).attributes, c.attributes) << c.oid;
  }
  // "blue" repeats value 2, which "green" already holds, so it is dropped and the first label
  // stays.
  EXPECT_THAT(Labels(Node("1.3.6.1.4.1.9.2")->enums), ElementsAre("red=1", "green=2"));
  EXPECT_EQ(Node("1.3.6.1.4.1.9.1.1.1")->description, "An index.");
  // twoEntry, twoIndex and twoName make 3: total covers the whole subtree, not just the direct
  // child.
  EXPECT_EQ(Node("1.3.6.1.4.1.9.1")->total, 3u);
}

TEST_F(CompileTest, ALeafBeforeItsRowIsSetAsideAndAddedAtTheEndWithoutDescription) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  TakeLog();
  // When lateValue is read, neither the table nor the row above it exists. Unlike a plain node, a
  // leaf does not get its missing levels created; it waits until the other lines are in.
  ASSERT_EQ(Compile(R"(%mib LATE-MIB
%node late 1.3.6.1.4.1.7
%leaf lateValue 1.3.6.1.4.1.7.1.1.1 INTEGER read-only current --Lost on the retry.
%table lateTable 1.3.6.1.4.1.7.1 Aggregate not-accessible current --A table.
%row lateEntry 1.3.6.1.4.1.7.1.1 Aggregate not-accessible current --A row.
)"),
            MP_SUCCESS);
  // The warning stays in the log although the retry succeeds, and the verdict is still success.
  EXPECT_EQ(TakeLog(), std::string(kAdding) +
                           "Warning: Could not translate lateValue (Oid: 1.3.6.1.4.1.7.1.1.1).\n"
                           "Success: LATE-MIB mib inserted.\n");
  MibNode* value = Node("1.3.6.1.4.1.7.1.1.1");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->name, "lateValue");
  EXPECT_EQ(value->description, "");
  // The kind is settled on the retry, when the parent is already a row, so the leaf becomes a
  // column and not a scalar.
  EXPECT_EQ(AttributeKind(value->attributes), kKindColumn);
}

TEST_F(CompileTest, MissingLevelsAbovePlainNodesAreCreatedAndNamedByTheirArcs) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  TakeLog();
  // enterprises exists, but 5 and 5.6 below it do not, so two levels have to be made before "deep"
  // can be placed.
  ASSERT_EQ(Compile("%mib DEEP-MIB\n%node deep 1.3.6.1.4.1.5.6.7\n"), MP_SUCCESS);
  // A warning is logged for a node whose parent is missing: 5.6 lacks 5, and deep lacks 5.6. Level
  // 5 has its parent, enterprises, and gets no warning.
  EXPECT_EQ(TakeLog(), std::string(kAdding) +
                           "Warning: Could not translate Oid: 1.3.6.1.4.1.5.6.\n"
                           "Warning: Could not translate deep (Oid: 1.3.6.1.4.1.5.6.7).\n"
                           "Success: DEEP-MIB mib inserted.\n");
  for (const char* oid : {"1.3.6.1.4.1.5", "1.3.6.1.4.1.5.6"}) {
    MibNode* level = Node(oid);
    ASSERT_NE(level, nullptr) << oid;
    EXPECT_EQ(level->name, std::to_string(level->subId));
    EXPECT_EQ(level->attributes,
              MakeAttributes(kKindNode, kAccessNone, kStatusMandatory, kSyntaxObjectId));
    // The created levels belong to the module whose line needed them, here the second one.
    EXPECT_EQ(level->definitions.at(0).moduleId, 2u);
  }
  EXPECT_EQ(Node("1.3.6.1.4.1.5.6.7")->name, "deep");
}

// A module that fails to come in leaves nothing behind: no node, convention, trap, trap
// module id or module record, and its id is free for the next module.
TEST_F(CompileTest, AFailedRetryRollsTheNewModuleBack) {
  // The base module is what the rollback has to restore, so the checks below compare with its
  // values.
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  TakeLog();
  // The text adds records of its own and also changes records of the base module: it renames
  // system and gives coldStart a new description and variable. Its last leaf has no parent at
  // 1.3.6.1.4.1.8.9, which makes the final retry fail after everything else has been applied.
  ASSERT_EQ(Compile(R"(%mib BAD-MIB
%textconv BadText OctetString
%es TruthValue maybe 3
%node bad 1.3.6.1.4.1.8
%leaf badValue 1.3.6.1.4.1.8.1 INTEGER read-only current --Gone at the end.
%ev badValue one 1
%node badSystem 1.3.6.1.2.1.1
%trap badTrap 1.3.6.1.4.1.8 1 --Bad.
%trvar badTrap 1.3.6.1.4.1.8 badValue
%trap coldStart 1.3.6.1.6.3.1.1.5 1 --Changed by the bad module.
%trvar coldStart 1.3.6.1.6.3.1.1.5 badValue
%leaf badOrphan 1.3.6.1.4.1.8.9.1 INTEGER read-only current --No parent ever.
)"),
            MP_INCOMPLETE_MIB);
  // badOrphan is warned about twice, once when its line is read and once on the retry at the end;
  // the retry then adds the "not found" error.
  EXPECT_EQ(TakeLog(), std::string(kAdding) +
                           "Warning: Could not translate badOrphan (Oid: 1.3.6.1.4.1.8.9.1).\n"
                           "Warning: Could not translate badOrphan (Oid: 1.3.6.1.4.1.8.9.1).\n"
                           "Oid 1.3.6.1.4.1.8.9.1 not found while processing badOrphan.\n" +
                           kIncomplete);
  EXPECT_EQ(store_.modules.size(), 1u);
  EXPECT_EQ(Node("1.3.6.1.4.1.8"), nullptr);
  // The failed module had renamed this node. Removing its definition must also bring back the name
  // from the base module.
  MibNode* system = Node("1.3.6.1.2.1.1");
  EXPECT_EQ(system->name, "system");
  EXPECT_EQ(system->definitions.size(), 1u);
  // The counts must shrink along with the nodes: enterprises has no child again, and the root is
  // back at 14.
  EXPECT_EQ(Node("1.3.6.1.4.1")->nextLevel, 0u);
  EXPECT_EQ(store_.root->total, 14u);
  ASSERT_EQ(store_.textualConventions.size(), 2u);
  EXPECT_EQ(store_.traps.size(), 1u);
  const _MIB_TRAP* coldStart = Trap("coldStart");
  // The trap was there before, so it is not removed; its description, variables and module list go
  // back to their earlier values.
  EXPECT_EQ(coldStart->description, "Starting again.");
  EXPECT_THAT(coldStart->variables, ElementsAre("sysDescr"));
  EXPECT_THAT(coldStart->modules, ElementsAre(1u));
  EXPECT_NO_THROW(SerializeStore(store_));

  // The new module takes both the id and the OID that the failed one had used, which would show
  // anything left behind.
  ASSERT_EQ(Compile("%mib NEXT-MIB\n%node next 1.3.6.1.4.1.8\n"), MP_SUCCESS);
  EXPECT_EQ(store_.modules.back().id, 2u);
  EXPECT_EQ(Node("1.3.6.1.4.1.8")->definitions.at(0).moduleId, 2u);
}

TEST_F(CompileTest, ADifferentOidForAPresentModuleIsRefusedAndNothingIsRolledBack) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  // The first %module line for a module records its OID; later compiles are compared with it.
  ASSERT_EQ(Compile("%mib REG-MIB\n%module regMib 1.3.6.1.4.1.9\n"), MP_SUCCESS);
  EXPECT_EQ(store_.modules.at(1).oid, "1.3.6.1.4.1.9");
  TakeLog();

  // The lines before %module take effect, and the refusal then stops the reading. As REG-MIB was
  // already in the store, its earlier lines are kept instead of rolled back, so regNew and RegText
  // stay while regLater is not added.
  ASSERT_EQ(Compile(R"(%mib REG-MIB
%leaf regNew 1.3.6.1.4.1.9.2 INTEGER read-only current --Added before the refusal.
%textconv RegText INTEGER
%module regMib 1.3.6.1.4.1.10
%leaf regLater 1.3.6.1.4.1.9.3 INTEGER read-only current --Never read.
)"),
            MP_MODULE_OID_DIFFERS);
  EXPECT_EQ(TakeLog(),
            std::string(kAdding) +
                "Error: This mib module has been defined elsewhere with a different oid.\n");
  EXPECT_EQ(store_.modules.size(), 2u);
  EXPECT_EQ(store_.modules[1].oid, "1.3.6.1.4.1.9");
  EXPECT_NE(Node("1.3.6.1.4.1.9.2"), nullptr);
  EXPECT_EQ(Node("1.3.6.1.4.1.9.3"), nullptr);
  EXPECT_EQ(store_.textualConventions.back().name, "RegText");
  EXPECT_EQ(Node("1.3.6.1.4.1.10"), nullptr);

  // The same OID again is a recompile.
  ASSERT_EQ(Compile("%mib REG-MIB\n%module regMib 1.3.6.1.4.1.9\n"), MP_SUCCESS);
  EXPECT_EQ(TakeLog(), std::string(kAdding) + "REG-MIB mib already present. Recompiled.\n");
}

TEST_F(CompileTest, ARecompileUpdatesInPlaceAndKeepsEarlierDescriptions) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  TakeLog();
  // Both lines leave out the description, and the trap line gives number 9 instead of 1.
  ASSERT_EQ(Compile(R"(%mib BASE-MIB
%leaf sysDescription 1.3.6.1.2.1.1.1 OctetString read-write current
%trap coldStart 1.3.6.1.6.3.1.1.5 9
)"),
            MP_SUCCESS);
  EXPECT_EQ(TakeLog(), std::string(kAdding) + "BASE-MIB mib already present. Recompiled.\n");
  EXPECT_EQ(store_.modules.size(), 1u);
  MibNode* sysDescr = Node("1.3.6.1.2.1.1.1");
  // The module's existing definition is replaced, not joined by a second one. Name and access
  // follow the new line, while the missing description leaves the old text in place.
  ASSERT_EQ(sysDescr->definitions.size(), 1u);
  EXPECT_EQ(sysDescr->name, "sysDescription");
  EXPECT_EQ(sysDescr->description, "The system's description.");
  EXPECT_EQ(AttributeAccess(sysDescr->attributes), kAccessReadWrite);
  EXPECT_NE(Node("1.3.6.1.4.1"), nullptr);  // nodes the new version does not mention stay
  const _MIB_TRAP* coldStart = Trap("coldStart");
  // A trap that is already stored keeps its number 1 although the line now says 9, and its module
  // is not listed twice.
  EXPECT_EQ(coldStart->number, 1u);
  EXPECT_EQ(coldStart->description, "Starting again.");
  EXPECT_THAT(coldStart->modules, ElementsAre(1u));
}

TEST_F(CompileTest, SymbolicOidsAndEnterprisesResolveThroughTheImports) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  // enterprises.9 resolves through the import to 1.3.6.1.4.1.9, and acme.1 then builds on the node
  // just defined by this module. An import from a module that is not in the store does no harm as
  // long as nothing uses the name.
  ASSERT_EQ(Compile(R"(%mib ACME-MIB
%imports enterprises BASE-MIB
%imports sysDescr BASE-MIB
%imports nothing NOWHERE-MIB
%node acme enterprises.9
%node acmeProducts acme.1
%trap acmeReboot acme 5 --Rebooting.
%trvar acmeReboot acme sysDescr
%ev sysDescr odd 1
)"),
            MP_SUCCESS);
  EXPECT_EQ(Node("1.3.6.1.4.1.9.1")->name, "acmeProducts");
  const _MIB_TRAP* reboot = Trap("acmeReboot");
  ASSERT_NE(reboot, nullptr);
  EXPECT_EQ(reboot->enterpriseOid, "1.3.6.1.4.1.9");
  EXPECT_EQ(reboot->enterpriseName, "acme");
  EXPECT_EQ(reboot->number, 5u);
  EXPECT_THAT(reboot->variables, ElementsAre("sysDescr"));
  EXPECT_THAT(reboot->modules, ElementsAre(2u));
  // An imported name leads to the other module's node, so the enumeration is added to the object
  // of BASE-MIB itself.
  EXPECT_THAT(Labels(Node("1.3.6.1.2.1.1.1")->enums), ElementsAre("odd=1"));
  TakeLog();

  // Without the import the name is looked for in the module itself.
  ASSERT_EQ(Compile("%mib OTHER-MIB\n%node other enterprises.10\n"), MP_INCOMPLETE_MIB);
  EXPECT_EQ(TakeLog(), std::string(kAdding) +
                           "Oid enterprises.10 not found while processing other.\n" + kIncomplete);
}

// Names are found as the compile leaves the tree at that line: new and renamed definitions
// count at once, a name given to several nodes goes to the first in tree order (siblings in the
// order they came, each with its subtree), and another module's definition of the same name
// is not this module's.
TEST_F(CompileTest, EnumeratedValuesFindTheNodeTheirNameHasAtThatLine) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  // The second leaf at .9.1 renames "first" to "renamed", and both %ev lines reach the same node.
  // Both .9.3 and .9.2.1 are called twin; group at .9.2 came before .9.3, so its subtree is
  // searched first and .9.2.1 gets the value.
  ASSERT_EQ(Compile(R"(%mib ACME-MIB
%node acme 1.3.6.1.4.1.9
%ev acme early 1
%leaf first 1.3.6.1.4.1.9.1 INTEGER read-only current --x
%ev first one 1
%leaf renamed 1.3.6.1.4.1.9.1 INTEGER read-only current --x
%ev renamed two 2
%node group 1.3.6.1.4.1.9.2
%node twin 1.3.6.1.4.1.9.3
%node twin 1.3.6.1.4.1.9.2.1
%ev twin three 3
%leaf sysDescr 1.3.6.1.4.1.9.4 INTEGER read-only current --x
%ev sysDescr four 4
)"),
            MP_SUCCESS);
  EXPECT_THAT(Labels(Node("1.3.6.1.4.1.9")->enums), ElementsAre("early=1"));
  EXPECT_THAT(Labels(Node("1.3.6.1.4.1.9.1")->enums), ElementsAre("one=1", "two=2"));
  EXPECT_THAT(Labels(Node("1.3.6.1.4.1.9.2.1")->enums), ElementsAre("three=3"));
  EXPECT_TRUE(Node("1.3.6.1.4.1.9.3")->enums.empty());
  EXPECT_THAT(Labels(Node("1.3.6.1.4.1.9.4")->enums), ElementsAre("four=4"));
  // This module's own sysDescr at .9.4 took the value; the base module's node of that name must
  // stay without one.
  EXPECT_TRUE(Node("1.3.6.1.2.1.1.1")->enums.empty());
  TakeLog();

  // A recompile that renames the object: its old name names nothing any more.
  EXPECT_EQ(Compile("%mib ACME-MIB\n%ev renamed five 5\n"
                    "%leaf last 1.3.6.1.4.1.9.1 INTEGER read-only current --x\n"
                    "%ev renamed six 6\n"),
            MP_IMPORTS_NOT_COMPILED);
  EXPECT_THAT(Labels(Node("1.3.6.1.4.1.9.1")->enums), ElementsAre("one=1", "two=2", "five=5"));
}

TEST_F(CompileTest, TrapsKeepEveryDefiningModuleAndNameNumericEnterprises) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  // coldStart is defined again by a second module, and farTrap names an enterprise for which the
  // tree has no node. Its %trvar line is given twice to show that a variable is stored once.
  ASSERT_EQ(Compile(R"(%mib SECOND-MIB
%trap coldStart 1.3.6.1.6.3.1.1.5 1
%trap farTrap 1.3.6.1.4.1.99999 2 --Far away.
%trvar farTrap 1.3.6.1.4.1.99999 sysDescr
%trvar farTrap 1.3.6.1.4.1.99999 sysDescr
)"),
            MP_SUCCESS);
  ASSERT_EQ(store_.traps.size(), 2u);
  EXPECT_EQ(store_.traps[0].name, "farTrap");  // newest first
  // With no node to take a name from, the numeric OID serves as the enterprise name.
  EXPECT_EQ(store_.traps[0].enterpriseName, "1.3.6.1.4.1.99999");
  EXPECT_THAT(store_.traps[0].variables, ElementsAre("sysDescr"));
  // The second module's id goes in front of the first one, and the trap remains a single record.
  EXPECT_THAT(Trap("coldStart")->modules, ElementsAre(2u, 1u));
  EXPECT_EQ(Trap("coldStart")->description, "Starting again.");
}

// A notification registered below a ".0" arc is a node of its own, not its parent's instance.
TEST_F(CompileTest, ANodeBelowAZeroArcKeepsItsOwnPlace) {
  ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
  TakeLog();
  ASSERT_EQ(Compile(R"(%mib NOTE-MIB
%node note 1.3.6.1.4.1.6
%node noteObjects 1.3.6.1.4.1.6.1
%node noteEvents 1.3.6.1.4.1.6.0
%node noteEvent 1.3.6.1.4.1.6.0.1
%trap noteEvent 1.3.6.1.4.1.6 1
)"),
            MP_SUCCESS);
  // The absence of a warning shows that the .0 node was found as the parent of .0.1. The trap may
  // share its name with that node, since traps are kept apart from the tree.
  EXPECT_EQ(TakeLog(), std::string(kAdding) + "Success: NOTE-MIB mib inserted.\n");
  EXPECT_EQ(Node("1.3.6.1.4.1.6.1")->name, "noteObjects");
  EXPECT_EQ(Node("1.3.6.1.4.1.6.0.1")->name, "noteEvent");
  EXPECT_EQ(Trap("noteEvent")->enterpriseName, "note");
}

// The cases start from an empty store, so even the root must be gone after a failure. In the "%ev"
// and "%es" logs the two blanks after "Oid" surround an empty OID, as those lines carry none.
TEST_F(CompileTest, EndsWithTheVerdictOfEachFailure) {
  struct Case {
    const char* text;
    MP_STATUS status;
    const char* log;
  } cases[] = {
      {"%mib EV-MIB\n%ev nowhere label 1\n", MP_IMPORTS_NOT_COMPILED,
       "Oid  not found while processing nowhere.\n"
       "Error: nowhere not imported. You need to compile the mib where this is defined first.\n"},
      {"%mib ES-MIB\n%es NoSuchText label 1\n", MP_INCOMPLETE_MIB,
       "Oid  not found while processing NoSuchText.\n"},
      {"%mib TV-MIB\n%trvar noTrap 1.3.6.1 var\n", MP_INCOMPLETE_MIB,
       "Oid 1.3.6.1 not found while processing noTrap.\n"},
      {"%mib A-MIB\n%node a foo\n", MP_GENERAL_ERROR,
       "foo: Cannot interpret foo. Seems like an alias.\nError: General error.\n"},
      {"%mib A-MIB\n%node a 1.3.x\n", MP_GENERAL_ERROR,
       "a: Cannot interpret 1.3.x as a numeric OID.\nError: General error.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    store_ = _MIB_LIST();
    EXPECT_EQ(Compile(c.text), c.status);
    std::string expected = std::string(kAdding) + c.log;
    // The closing line depends on the status alone, so it is added here and left out of the table.
    if (c.status == MP_INCOMPLETE_MIB) expected += kIncomplete;
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_TRUE(store_.modules.empty());
    EXPECT_EQ(store_.root, nullptr);
  }
}

TEST_F(CompileTest, AFileThatCannotBeOpenedIsLoggedWithoutVerdict) {
  // The second path is the directory itself, which exists but cannot be read as a file; both must
  // give the same status and message.
  for (const auto& path : {dir_ / "missing.def", dir_.path()}) {
    EXPECT_EQ(CompileDefinitionsFile(path, store_, dir_ / "mymibs.err"), MP_FILE_NOT_ACCESSIBLE);
    EXPECT_EQ(TakeLog(), path.string() + ": Intermediate file not accessible.\n");
  }
}

TEST_F(CompileTest, AFileWithoutMibLineIsCompiledUnderModuleIdZero) {
  // The remaining lines, known keywords without data and plain text alike, are passed over without
  // a message.
  ASSERT_EQ(Compile("%node iso 1\n%n0\n%er\n%ei\nsomething else\n"), MP_SUCCESS);
  // The module name is empty, which leaves two blanks after "Success:".
  EXPECT_EQ(TakeLog(), std::string(kAdding) + "Success:  mib inserted.\n");
  ASSERT_EQ(store_.modules.size(), 1u);
  // Ids given to named modules start at 1, so 0 marks definitions that came without a %mib line.
  EXPECT_EQ(store_.modules[0].id, 0u);
  EXPECT_EQ(store_.modules[0].name, "");
  EXPECT_EQ(store_.root->definitions.at(0).moduleId, 0u);
}

}  // namespace
}  // namespace cvd::mib::testing
