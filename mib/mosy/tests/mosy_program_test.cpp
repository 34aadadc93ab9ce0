// Runs the mosy program on the IETF base modules and on small modules of our own, and reads
// back the definitions file and the log it leaves in its current folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "mib/mosy/tests/def_file.h"
#include "mib/testsupport/fixture_mibs.h"
#include "mib/testsupport/mosy_fixture.h"
#include "mib/testsupport/smidump_oracle.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::mosy::testing {
namespace {

namespace fs = std::filesystem;
using namespace cvd::mib::testing;  // the base module list, fixture modules and smidump
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Helpers around one working folder. The definitions file is read anew at each call, so a test
// that runs mosy several times sees what the latest run left.
class MosyTest : public MosyFolderTest {
 protected:
  int CompileBase(const std::string& module) { return Mosy({BaseModuleFile(module)}).exitCode; }
  fs::path Write(const fs::path& relative, const std::string& text) {
    fs::path path = dir_ / relative;
    // Tests pass paths such as "user/X.mib", and an ofstream does not create missing folders.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path;
  }
  std::vector<DefLine> Definitions() const { return ReadDefLines(dir_ / "mymibs.def"); }
  bool HasDefinitions() const { return fs::exists(dir_ / "mymibs.def"); }
};

// These five keywords carry an OID as their third word, which the parent check in ExpectWellFormed
// relies on.
bool IsObjectKeyword(const std::string& k) {
  return k == "%node" || k == "%module" || k == "%table" || k == "%row" || k == "%leaf";
}

// "1.3.6" gives "1.3"; a single number such as "1" has no parent and gives an empty string.
std::string ParentOid(const std::string& oid) {
  std::size_t dot = oid.rfind('.');
  return dot == std::string::npos ? "" : oid.substr(0, dot);
}

// What every definitions file must hold for the store's compiler to take it without putting
// lines aside: bounded lines and words, every object's parent written before it, one
// registration line, descriptions on one line without "--".
void ExpectWellFormed(const std::vector<DefLine>& lines, const std::string& module) {
  // A failed ASSERT leaves this helper but not the test that called it, so the checks after the
  // call still run.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text, "%mib " + module);
  std::set<std::string> written;
  int registrations = 0;
  for (const DefLine& line : lines) {
    SCOPED_TRACE(line.text);
    EXPECT_LE(line.text.size(), 509u);
    EXPECT_LE(line.description.size(), 259u);
    EXPECT_EQ(line.description.find("--"), std::string::npos);
    for (const std::string& w : line.words) EXPECT_LE(w.size(), 256u);
    const std::string& keyword = line.words[0];
    if (keyword == "%module") ++registrations;
    if (!IsObjectKeyword(keyword)) continue;
    bool plain = keyword == "%node" || keyword == "%module";
    // A node or registration has keyword, name and OID; tables, rows and leaves add syntax, access
    // and status. The ASSERT also guards the index 2 used below.
    ASSERT_EQ(line.words.size(), plain ? 3u : 6u);
    std::string parent = ParentOid(line.words[2]);
    // Lines are checked in file order: "1.3.6.1.2.1.2.2.1" passes if "1.3.6.1.2.1.2.2" came on an
    // earlier line. An object without a parent, at the top of the tree, needs nothing before it.
    EXPECT_TRUE(parent.empty() || written.count(parent))
        << "parent " << parent << " not yet written";
    written.insert(line.words[2]);
  }
  // None is allowed as well, since SMIv1 modules have no MODULE-IDENTITY.
  EXPECT_LE(registrations, 1);
}

// Works for "%ev" and "%es" lines alike, as both hold keyword, owner, label and number: "%ev
// ifOperStatus up 1" becomes "up=1".
std::vector<std::string> Labels(const std::vector<DefLine>& evs) {
  std::vector<std::string> labels;
  for (const DefLine& ev : evs) labels.push_back(ev.words[2] + "=" + ev.words[3]);
  return labels;
}

// The name is the fourth word, behind the trap and its enterprise. File order is kept, so callers
// can compare the order of the variables too.
std::vector<std::string> TrapVariables(const std::vector<DefLine>& lines, const std::string& trap) {
  std::vector<std::string> variables;
  for (const DefLine& line : LinesOf(lines, "%trvar", trap)) variables.push_back(line.words[3]);
  return variables;
}

TEST_F(MosyTest, CompilesTheBaseModulesInImportOrder) {
  // All runs share one folder: each replaces mymibs.def, while the log keeps growing. The checks
  // after the loop therefore need IF-MIB to be the last entry of kBaseModules.
  for (const std::string& module : kBaseModules) {
    SCOPED_TRACE(module);
    ASSERT_EQ(CompileBase(module), 0) << Log();
    ExpectWellFormed(Definitions(), module);
  }
  // Only warnings: RFC1213-MIB's known faults among them.
  std::string log = Log();
  // This message comes from an earlier run than the last one and is found because the log is
  // appended to.
  EXPECT_THAT(log, HasSubstr("RFC1213-MIB.mib:"));
  EXPECT_THAT(log, ::testing::Not(HasSubstr("Error: ")));

  // mymibs.def now holds IF-MIB.
  auto lines = Definitions();
  auto oper = LinesOf(lines, "%leaf", "ifOperStatus");
  ASSERT_EQ(oper.size(), 1u);
  EXPECT_THAT(oper[0].words, ElementsAre("%leaf", "ifOperStatus", "1.3.6.1.2.1.2.2.1.8", "INTEGER",
                                         "read-only", "current"));
  EXPECT_THAT(oper[0].description, StartsWith("The current operational state of the interface."));
  EXPECT_THAT(Labels(LinesOf(lines, "%ev", "ifOperStatus")),
              ElementsAre("up=1", "down=2", "testing=3", "unknown=4", "dormant=5", "notPresent=6",
                          "lowerLayerDown=7"));
  auto linkDown = LinesOf(lines, "%trap", "linkDown");
  ASSERT_EQ(linkDown.size(), 1u);
  // The notification's OID is 1.3.6.1.6.3.1.1.5.3; its last number becomes the trap number and the
  // rest the enterprise.
  EXPECT_THAT(linkDown[0].words, ElementsAre("%trap", "linkDown", "1.3.6.1.6.3.1.1.5", "3"));
  EXPECT_THAT(linkDown[0].description, StartsWith("A linkDown trap signifies"));
  EXPECT_THAT(TrapVariables(lines, "linkDown"),
              ElementsAre("ifIndex", "ifAdminStatus", "ifOperStatus"));
  for (const DefLine& line : LinesOf(lines, "%trvar", "linkDown"))
    EXPECT_EQ(line.words[2], "1.3.6.1.6.3.1.1.5");
  auto registration = LinesOf(lines, "%module");
  ASSERT_EQ(registration.size(), 1u);
  EXPECT_THAT(registration[0].words, ElementsAre("%module", "ifMIB", "1.3.6.1.2.1.31"));
  // Rows are written as rows, so the compiler makes their objects columns.
  EXPECT_THAT(LinesOf(lines, "%row", "ifEntry")[0].words,
              ElementsAre("%row", "ifEntry", "1.3.6.1.2.1.2.2.1", "Aggregate", "not-accessible",
                          "current"));
  // IF-MIB declares these with SMIv2 types, and the file holds the base words: Counter32 becomes
  // Counter, Gauge32 becomes Gauge, and DisplayString becomes OctetString. Counter64 keeps its
  // name.
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifInOctets")[0].words[3], "Counter");
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifSpeed")[0].words[3], "Gauge");
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifHCInOctets")[0].words[3], "Counter64");
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifLastChange")[0].words[3], "TimeTicks");
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifDescr")[0].words[3], "OctetString");
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifSpecific")[0].words[3], "ObjectID");
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifRcvAddressStatus")[0].words[4], "read-create");
}

// smidump's access words as the words mosy writes; smidump calls read-create read-write.
std::set<std::string> AccessWordsFor(const std::string& smidumpAccess) {
  if (smidumpAccess == "readonly") return {"read-only"};
  if (smidumpAccess == "readwrite") return {"read-write", "read-create"};
  if (smidumpAccess == "noaccess") return {"not-accessible"};
  if (smidumpAccess == "notifyonly") return {"accessible-for-notify"};
  // A word not listed above is returned unchanged, so the comparison fails unless mosy writes the
  // very same word.
  return {smidumpAccess};
}

// Every leaf and every trap of each base module agrees with what smidump reads in the same
// file; the only notifications left out are those below a name the module never defines.
TEST_F(MosyTest, AgreesWithSmidumpOnEveryBaseModule) {
  if (!SmidumpAvailable()) {
    GTEST_SKIP() << "smidump missing; run scripts/install-deps";
  }
  for (const std::string& module : kBaseModules) {
    SCOPED_TRACE(module);
    // The log would otherwise still hold the messages of earlier modules, and the search for "left
    // out" lines below could match one of those.
    fs::remove(dir_ / "mymibs.err");
    std::string file = (fs::path(IETF_MIB_DIR) / (module + ".mib")).string();
    ASSERT_EQ(CompileBase(module), 0);
    OracleModule oracle;
    ASSERT_TRUE(RunSmidump(SMIDUMP_PROGRAM, file, IETF_MIB_DIR, oracle));
    auto lines = Definitions();

    std::map<std::string, DefLine> leaves;
    for (const DefLine& line : LinesOf(lines, "%leaf")) leaves[line.words[1]] = line;
    // Equal counts together with the lookup of every expected name below show that mosy wrote no
    // leaf that smidump does not know.
    EXPECT_EQ(leaves.size(), oracle.leaves.size());
    for (const auto& [name, expected] : oracle.leaves) {
      SCOPED_TRACE(name);
      // Must come before the index into the map, which would insert an empty line for a missing
      // name.
      ASSERT_TRUE(leaves.count(name));
      const DefLine& line = leaves[name];
      EXPECT_EQ(line.words[2], expected.oid);
      EXPECT_TRUE(AccessWordsFor(expected.access).count(line.words[4])) << expected.access;
      EXPECT_EQ(line.words[5], expected.status);
    }

    std::string log = Log();
    std::map<std::string, DefLine> traps;
    for (const DefLine& line : LinesOf(lines, "%trap")) traps[line.words[1]] = line;
    std::size_t leftOut = 0;
    for (const auto& [name, expected] : oracle.notifications) {
      SCOPED_TRACE(name);
      // The ": " in front makes the whole name match, so a name that merely ends in this one is
      // not taken for it.
      if (log.find(": " + name + " left out: it lies below the undefined name") !=
          std::string::npos) {
        EXPECT_THAT(expected.oid, StartsWith("0."));  // what smidump makes of the undefined name
        ++leftOut;
        continue;
      }
      ASSERT_TRUE(traps.count(name));
      std::string oid = expected.oid;
      std::string number = oid.substr(oid.rfind('.') + 1);
      std::string enterprise = ParentOid(oid);
      // Notifications are often placed below a zero: 1.3.6.1.4.1.99.0.7 has number 7 and parent
      // 1.3.6.1.4.1.99.0, and the enterprise is 1.3.6.1.4.1.99. An OID without that zero, like
      // linkDown's, keeps its direct parent.
      if (enterprise.size() > 2 && enterprise.ends_with(".0")) enterprise = ParentOid(enterprise);
      EXPECT_THAT(traps[name].words, ElementsAre("%trap", name, enterprise, number));
      EXPECT_EQ(TrapVariables(lines, name), expected.objects);
    }
    // Written and left-out traps must add up to smidump's count, so an extra trap is noticed as
    // well as a lost one.
    EXPECT_EQ(traps.size() + leftOut, oracle.notifications.size());
    // Pinning the number keeps the exception above from hiding further losses: RFC-1215 may miss
    // exactly six, any other base module none.
    EXPECT_EQ(leftOut, module == "RFC-1215" ? 6u : 0u);
  }
}

TEST_F(MosyTest, WritesConventionsRowsForeignRowsAndNotificationsOfAModule) {
  // The text is made longer than a description may be and has a "--" near its start, so both the
  // flattening and the cut are exercised.
  std::string longText = "Starts here -- and goes on";
  while (longText.size() < 600) longText += " and on";
  std::string mib = kTestMib;
  // The 6 is the length of the marker. If the marker is gone from kTestMib, find gives npos and
  // replace throws, which fails the test.
  mib.replace(mib.find("@LONG@"), 6, longText);
  // A file name and folder with blanks are one argument.
  fs::path file = Write("my mibs/CVD TEST-MIB.mib", mib);
  auto result = Mosy({file.string()});
  ASSERT_EQ(result.exitCode, 0) << Log();
  auto lines = Definitions();
  ExpectWellFormed(lines, "CVD-TEST-MIB");

  EXPECT_THAT(LinesOf(lines, "%imports", "ifEntry")[0].words,
              ElementsAre("%imports", "ifEntry", "IF-MIB"));
  EXPECT_THAT(LinesOf(lines, "%textconv", "Colour")[0].words,
              ElementsAre("%textconv", "Colour", "INTEGER"));
  EXPECT_THAT(Labels(LinesOf(lines, "%es", "Colour")), ElementsAre("red=1", "green=2", "blue=3"));
  EXPECT_THAT(LinesOf(lines, "%module")[0].words,
              ElementsAre("%module", "cvdTestMib", "1.3.6.1.4.1.32473.99"));

  auto colour = LinesOf(lines, "%leaf", "cvdColour");
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_THAT(colour[0].words, ElementsAre("%leaf", "cvdColour", "1.3.6.1.4.1.32473.99.1.1",
                                           "INTEGER", "read-write", "current"));
  EXPECT_THAT(colour[0].description, StartsWith("Starts here - and goes on and on"));
  // The exact size depends on the wording. After "--" shrinks to "-", the text opens with 25 bytes
  // and repeats " and on" in steps of 7; byte 259 is the "n" of an "and". Were it a blank, the
  // trailing blank would go and 258 bytes would remain.
  EXPECT_EQ(colour[0].description.size(), 259u);
  // The leaf carries the same labels as the convention Colour above, so they appear twice in the
  // file: as "%es" lines for the convention and as "%ev" lines for the object.
  EXPECT_THAT(Labels(LinesOf(lines, "%ev", "cvdColour")),
              ElementsAre("red=1", "green=2", "blue=3"));

  EXPECT_THAT(LinesOf(lines, "%table", "cvdTable")[0].words,
              ElementsAre("%table", "cvdTable", "1.3.6.1.4.1.32473.99.1.2", "Aggregate",
                          "not-accessible", "current"));
  EXPECT_THAT(LinesOf(lines, "%leaf", "cvdName")[0].words,
              ElementsAre("%leaf", "cvdName", "1.3.6.1.4.1.32473.99.1.2.1.2", "OctetString",
                          "read-create", "current"));
  // These are the names and numbers of RowStatus in SNMPv2-TC.
  EXPECT_THAT(Labels(LinesOf(lines, "%ev", "cvdStatus")),
              ElementsAre("active=1", "notInService=2", "notReady=3", "createAndGo=4",
                          "createAndWait=5", "destroy=6"));

  // The interfaces row comes in as its own module defines it, ahead of the added column.
  auto row = LinesOf(lines, "%row", "ifEntry");
  // The added column has the OID 1.3.6.1.2.1.2.2.1.99, so its parent, the row of another module,
  // has to be in this file too or the parent check in ExpectWellFormed fails. Row and table must
  // each appear once.
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].words[2], "1.3.6.1.2.1.2.2.1");
  EXPECT_EQ(LinesOf(lines, "%table", "ifTable").size(), 1u);
  EXPECT_THAT(LinesOf(lines, "%leaf", "ifCvdCounter")[0].words,
              ElementsAre("%leaf", "ifCvdCounter", "1.3.6.1.2.1.2.2.1.99", "Counter", "read-only",
                          "deprecated"));
  EXPECT_TRUE(LinesOf(lines, "%leaf", "ifOperStatus").empty());  // siblings are not copied

  EXPECT_THAT(LinesOf(lines, "%trap", "cvdEvent")[0].words,
              ElementsAre("%trap", "cvdEvent", "1.3.6.1.4.1.32473.99", "1"));
  EXPECT_EQ(LinesOf(lines, "%trap", "cvdEvent")[0].description, "Something happened.");
  EXPECT_THAT(TrapVariables(lines, "cvdEvent"), ElementsAre("cvdColour", "cvdName"));
}

TEST_F(MosyTest, WritesAnSmiV1TrapAsEnterpriseAndNumber) {
  for (const char* module : {"RFC1155-SMI", "RFC-1212", "RFC-1215", "RFC1213-MIB"})
    ASSERT_EQ(CompileBase(module), 0);
  fs::path file = Write("CVD-V1-MIB.mib", kV1Mib);
  ASSERT_EQ(Mosy({file.string()}).exitCode, 0) << Log();
  auto lines = Definitions();
  ExpectWellFormed(lines, "CVD-V1-MIB");
  // SMIv1 status words are kept: "mandatory" is not turned into "current".
  EXPECT_THAT(LinesOf(lines, "%leaf", "cvdV1Name")[0].words,
              ElementsAre("%leaf", "cvdV1Name", "1.3.6.1.4.1.32473.98.1", "OctetString",
                          "read-only", "mandatory"));
  auto alarm = LinesOf(lines, "%trap", "cvdV1Alarm");
  ASSERT_EQ(alarm.size(), 1u);
  // An SMIv1 trap is given by enterprise and number alone. Its SMIv2 form would be
  // 1.3.6.1.4.1.32473.98.0.7, and the loop at the end looks for the "98.0" part of it to show that
  // no such node was written.
  EXPECT_THAT(alarm[0].words, ElementsAre("%trap", "cvdV1Alarm", "1.3.6.1.4.1.32473.98", "7"));
  EXPECT_EQ(alarm[0].description, "An alarm.");
  EXPECT_THAT(TrapVariables(lines, "cvdV1Alarm"), ElementsAre("cvdV1Name"));
  // The trap is no node of the tree.
  for (const DefLine& line : lines) EXPECT_THAT(line.text, ::testing::Not(HasSubstr("32473.98.0")));
}

TEST_F(MosyTest, FailsOnAModuleWithSeriousErrorsAndLeavesNoDefinitions) {
  struct Case {
    const char* file;
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"CVD-BROKEN-MIB.mib", kBrokenMib, "CVD-BROKEN-MIB.mib:"},
      {"CVD-ORPHAN-MIB.mib", kMissingImportMib, "CVD-NOWHERE-MIB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Both files are planted as if an earlier run had left them: a failed run has to remove the
    // old definitions, which would otherwise pass for its own result, but must keep the old log
    // lines.
    std::ofstream(dir_ / "mymibs.def") << "%mib EARLIER-MIB\n";
    std::ofstream(dir_ / "mymibs.err") << "an earlier line\n";
    auto result = Mosy({Write(c.file, c.text).string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(HasDefinitions());
    std::string log = Log();
    EXPECT_THAT(log, StartsWith("an earlier line\n"));
    // The leading line feed ties "Error: " to the start of a line after the planted one, and the
    // class without line feeds keeps the expected name on that same line.
    EXPECT_THAT(log, ::testing::ContainsRegex("\nError: [^\n]*" + std::string(c.logged)));
    // Matching the beginning of the name also catches a partly written file under a longer name,
    // such as "mymibs.def" with a suffix.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_THAT(entry.path().filename().string(), ::testing::Not(StartsWith("mymibs.def")));
    }
  }
}

// A module whose own base module is missing from every folder is an error, not a crash.
TEST_F(MosyTest, ReportsAMissingBaseModuleOfAnImport) {
  fs::create_directories(dir_ / "only");
  // The folder gets SNMPv2-TC but not SNMPv2-SMI, which SNMPv2-TC itself imports, so the gap lies
  // one step behind the module being compiled.
  fs::copy_file(fs::path(IETF_MIB_DIR) / "SNMPv2-TC.mib", dir_ / "only/SNMPv2-TC.mib",
                fs::copy_options::overwrite_existing);
  Write("only/CVD-TEST-MIB.mib", kTestMib);
  auto result = Mosy({(dir_ / "only/CVD-TEST-MIB.mib").string()}, {{"CVD_IETF_MIB_DIR", ""}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(HasDefinitions());
  std::string log = Log();
  EXPECT_THAT(log, ::testing::ContainsRegex("Error: [^\n]*SNMPv2-SMI"));
  // When the parser falls over on the missing module, the log still names it.
  if (log.find("the MIB parser stopped on signal") != std::string::npos) {
    EXPECT_THAT(log, HasSubstr("module SNMPv2-SMI (imported by "));
  }
}

TEST_F(MosyTest, FindsImportsInTheUsersFolders) {
  Write("user/CVD-USER-BASE-MIB.mib", kUserBaseMib);
  fs::path file = Write("mine/CVD-USER-MIB.mib", kUserMib);
  // The run without the extra folder has to fail first; otherwise the success below would not show
  // that CVD_MIBDIRS made the import findable.
  EXPECT_EQ(Mosy({file.string()}).exitCode, 1);
  auto result =
      Mosy({file.string()}, {{"CVD_MIBDIRS", "/nonexistent:" + (dir_ / "user").string()}});
  ASSERT_EQ(result.exitCode, 0) << Log();
  auto lines = Definitions();
  ExpectWellFormed(lines, "CVD-USER-MIB");
  EXPECT_THAT(LinesOf(lines, "%node", "cvdUserRoot")[0].words,
              ElementsAre("%node", "cvdUserRoot", "1.3.6.1.4.1.32473.95"));
  EXPECT_EQ(LinesOf(lines, "%leaf", "cvdUserValue")[0].words[3], "INTEGER");
}

TEST_F(MosyTest, RefusesAMissingFileAndWrongArguments) {
  // Exit code 2 stands for a call that cannot be carried out, as opposed to 1 for a module with
  // errors.
  EXPECT_EQ(Mosy({(dir_ / "NO-SUCH-MIB.mib").string()}).exitCode, 2);
  EXPECT_THAT(Log(), HasSubstr("Error: "));
  EXPECT_FALSE(HasDefinitions());
  auto usage = Mosy({});
  EXPECT_EQ(usage.exitCode, 2);
  // Without an argument the message is expected on the error stream, while a missing file is
  // reported in the log.
  EXPECT_THAT(usage.err, HasSubstr("Usage: mosy MIBFILE"));
}

}  // namespace
}  // namespace cvd::mosy::testing
