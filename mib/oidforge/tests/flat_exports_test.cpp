// The flat interface as the MIB compiler window uses it: bound by name, running mosy and the
// compiler on the IETF base modules, then listing, dumping, searching and removing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "mib/oidforge/tests/flat_fixture.h"
#include "mib/store/tests/store_fixture.h"
#include "mib/testsupport/fixture_mibs.h"
#include "mib/testsupport/smidump_oracle.h"

namespace cvd::mib::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(FlatInterfaceTest, CallMosyHandsThePathOverAsOneArgument) {
  fs::create_directories(dir_ / "my mibs");
  fs::create_directories(dir_ / "elsewhere");
  // Blanks, a quote and a command substitution: all of it is the file's name.
  const fs::path mibFile = dir_ / "my mibs/CVD V1-MIB's $(touch pwned).mib";
  std::ofstream(mibFile) << kV1Mib;
  std::ofstream(dir_ / "mymibs.def") << "%mib STALE-MIB\n";
  std::ofstream(dir_ / "mymibs.err") << "stale line\n";
  fs::current_path(dir_ / "elsewhere");

  EXPECT_EQ(flat_->CallMosy(mibFile.c_str(), dir_.path().c_str()), 0) << Log();
  EXPECT_EQ(fs::current_path(), dir_.path());  // the compile log goes there too
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere/pwned"));
  EXPECT_THAT(Log(), Not(HasSubstr("stale line")));
  char name[kMpEiNameBufferSize] = {};
  EXPECT_EQ(flat_->GetLatestCompiledMibName("mymibs.def", name), 0);
  EXPECT_STREQ(name, "CVD-V1-MIB");

  // mosy's own failures come back as its exit code, with no definitions file left.
  std::ofstream(dir_ / "orphan.mib") << kMissingImportMib;
  struct Case {
    const char* file;
    int exitCode;
  } cases[] = {{"orphan.mib", 1}, {"no such file.mib", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A name without a folder is found in the folder mosy runs in.
    EXPECT_EQ(flat_->CallMosy(c.file, dir_.path().c_str()), c.exitCode);
    EXPECT_FALSE(fs::exists(dir_ / "mymibs.def"));
    EXPECT_THAT(Log(), HasSubstr("Error"));
  }
}

TEST_F(FlatInterfaceTest, FolderWithoutMosyCannotStartIt) {
  const fs::path folder = dir_ / "no mosy";
  fs::create_directories(folder);
  std::ofstream(folder / "mymibs.def") << "%mib STALE-MIB\n";
  std::ofstream(folder / "mymibs.err") << "stale line\n";
  EXPECT_EQ(flat_->CallMosy(BaseModuleFile("IF-MIB").c_str(), folder.c_str()), -1);
  EXPECT_FALSE(fs::exists(folder / "mymibs.def"));
  EXPECT_FALSE(fs::exists(folder / "mymibs.err"));
  EXPECT_EQ(flat_->CallMosy(BaseModuleFile("IF-MIB").c_str(), (dir_ / "missing").c_str()), -1);
}

TEST_F(FlatInterfaceTest, CompilesTheBaseModulesAndListsThemInCompileOrder) {
  for (const std::string& module : kBaseModules) {
    SCOPED_TRACE(module);
    ASSERT_EQ(flat_->CallMosy(BaseModuleFile(module).c_str(), dir_.path().c_str()), 0);
    char name[kMpEiNameBufferSize] = {};
    EXPECT_EQ(flat_->CheckMibFile("mymibs.def", name), 1);
    EXPECT_EQ(name, module);
    ASSERT_EQ(flat_->CompileFile("mymibs.def"), 0) << Log();
    EXPECT_EQ(flat_->CheckMibFile("mymibs.def", name), 0);
  }
  // The log holds mosy's lines and the compiler's verdict of the last run only.
  EXPECT_TRUE(Log().ends_with("Adding mib...\nSuccess: IF-MIB mib inserted.\n")) << Log();
  EXPECT_THAT(Log(), Not(HasSubstr("IANAifType-MIB mib inserted")));

  // The list runs to its end, then starts again at the first module.
  EXPECT_THAT(Modules(), ElementsAreArray(kBaseModules));
  EXPECT_THAT(Modules(), ElementsAreArray(kBaseModules));
  char name[kMpEiModuleBufferSize] = {};
  ASSERT_EQ(flat_->LoadModules(name), 1);
  EXPECT_STREQ(name, "SNMPv2-SMI");

  // A compile puts the list back at its first module.
  ASSERT_EQ(CompileModule(BaseModuleFile("IF-MIB")), 0);
  EXPECT_TRUE(Log().ends_with("Adding mib...\nIF-MIB mib already present. Recompiled.\n"));
  EXPECT_THAT(Modules(), ElementsAreArray(kBaseModules));

  // A definitions file without its "%mib" line leaves the caller's name to be looked up.
  std::ofstream("nameless.def") << "%n0\n";
  std::strcpy(name, "IF-MIB");
  EXPECT_EQ(flat_->CheckMibFile("nameless.def", name), 0);
  std::strcpy(name, "CVD-TEST-MIB");
  EXPECT_EQ(flat_->CheckMibFile("missing.def", name), 1);
  EXPECT_STREQ(name, "CVD-TEST-MIB");
}

TEST_F(FlatInterfaceTest, DumpsIfMibInItsColumns) {
  CompileBaseModules();
  ASSERT_EQ(flat_->DumpMibContents("mymibs.out", "IF-MIB"), 0);
  std::vector<std::string> lines = Lines("mymibs.out");
  ASSERT_EQ(lines.size(), 102u);
  // name (20), two blanks, registration (20), a blank and the type (15; a kind word carries
  // its own blank), a blank and the access (20), a blank and the status (11), description.
  EXPECT_EQ(lines[0],
            "iso                 "
            "  "
            "1                   "
            " objectid      "
            " -none-              "
            " mandatory  "
            "\n");
  EXPECT_EQ(lines[7],
            "ifNumber            "
            "  "
            "interfaces.1        "
            " integer        "
            " read-only           "
            " current    "
            "The number of network interfaces (regardless of their current state) present on "
            "this system.\n");
  EXPECT_EQ(lines[9],
            "ifEntry             "
            "  "
            "ifTable.1           "
            " row           "
            " not-accessible      "
            " current    "
            "An entry containing management information applicable to a particular "
            "interface.\n");
  EXPECT_EQ(lines[30],
            "ifOutQLen           "
            "  "
            "ifEntry.21          "
            " gauge          "
            " read-only           "
            " deprecated "
            "The length of the output packet queue (in packets).\n");
  // Names longer than their column are not cut.
  EXPECT_EQ(lines[89],
            "ifCounterDiscontinuityGroup"
            "  "
            "ifGroups.13         "
            " objectid      "
            " -none-              "
            " mandatory  "
            "\n");
  EXPECT_THAT(lines[60], ::testing::StartsWith("ifTestTable           ifMIBObjects.3       "
                                               "table          not-accessible       deprecated "
                                               "This table contains one entry per interface."));
  EXPECT_EQ(lines.back(),
            "linkUp              "
            "  "
            "snmpTraps.4         "
            " objectid      "
            " -none-              "
            " mandatory  "
            "\n");

  // Writing over an older dump replaces it.
  ASSERT_EQ(flat_->DumpMibContents("mymibs.out", "IANAifType-MIB"), 0);
  EXPECT_THAT(ReadFile("mymibs.out"), Not(HasSubstr("ifNumber")));

  EXPECT_EQ(flat_->DumpMibContents("mymibs.out", "if-mib"), 13);  // names compare exactly
  EXPECT_EQ(flat_->DumpMibContents("no folder/mymibs.out", "IF-MIB"), 6);
}

TEST_F(FlatInterfaceTest, DumpsTheTrapsNewestFirst) {
  CompileBaseModules();
  ASSERT_EQ(flat_->DumpTraps("traps.out"), 0);
  std::vector<std::string> lines = Lines("traps.out");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_THAT(lines[0],
              ::testing::StartsWith("linkUp snmpTraps 1.3.6.1.6.3.1.1.5 (ifIndex, ifAdminStatus, "
                                    "ifOperStatus) A linkUp trap signifies that the SNMP entity"));
  EXPECT_THAT(lines[1], ::testing::StartsWith("linkDown snmpTraps 1.3.6.1.6.3.1.1.5 (ifIndex, "));
  EXPECT_THAT(lines[2],
              ::testing::StartsWith("authenticationFailure snmpTraps 1.3.6.1.6.3.1.1.5 () An "));
  EXPECT_EQ(lines[3],
            "warmStart snmpTraps 1.3.6.1.6.3.1.1.5 () A warmStart trap signifies that the SNMP "
            "entity, supporting a notification originator application, is reinitializing "
            "itself such that its configuration is unaltered. \n");
  EXPECT_EQ(lines[4],
            "coldStart snmpTraps 1.3.6.1.6.3.1.1.5 () A coldStart trap signifies that the SNMP "
            "entity, supporting a notification originator application, is reinitializing "
            "itself and that its configuration may have been altered. \n");
  for (const std::string& line : lines) EXPECT_TRUE(line.ends_with(" \n")) << line;

  // A dump that cannot be written says so.
  EXPECT_EQ(flat_->DumpTraps("no folder/traps.out"), 6);
  EXPECT_FALSE(fs::exists("no folder"));
}

TEST_F(FlatInterfaceTest, FindsANodeArcByArc) {
  CompileBaseModules();
  const char* arcs[] = {"1", "3", "6", "1", "2", "1", "2", "2", "1", "8"};
  Found found;
  for (std::size_t i = 0; i < std::size(arcs); ++i) {
    found = FindOid(arcs[i], i == 0 ? 0 : 1);
    ASSERT_EQ(found.result, 1) << arcs[i];
  }
  // The module of the node's newest definition.
  EXPECT_EQ(found, (Found{1, "IF-MIB", "ifOperStatus"}));
  EXPECT_EQ(FindOid("1", 1), (Found{0, "", ""}));  // a column has no children

  EXPECT_EQ(FindOid("1", 0), (Found{1, "IF-MIB", "iso"}));
  EXPECT_EQ(FindOid(" +3 and the rest", 1), (Found{1, "IF-MIB", "org"}));  // read as a number
  // "0" is found at once and writes nothing.
  char module[kMpEiModuleBufferSize] = "unchanged", node[kMpEiNameBufferSize] = "unchanged";
  EXPECT_EQ(flat_->FindOid("0", module, node, 1), 1);
  EXPECT_STREQ(module, "unchanged");
  EXPECT_STREQ(node, "unchanged");
  EXPECT_EQ(FindOid("6", 1), (Found{1, "IF-MIB", "dod"}));  // "0" did not move the search
  // An arc matches only at the level walked, never a node further down.
  EXPECT_EQ(FindOid("6", 0), (Found{0, "", ""}));  // dod is below iso.org
  ASSERT_EQ(FindOid("1", 0).result, 1);
  ASSERT_EQ(FindOid("3", 1).result, 1);
  ASSERT_EQ(FindOid("6", 1).result, 1);
  ASSERT_EQ(FindOid("1", 1).result, 1);
  EXPECT_EQ(FindOid("2", 1), (Found{1, "IF-MIB", "mgmt"}));
  EXPECT_EQ(FindOid("31", 1), (Found{0, "", ""}));  // ifMIB is mib-2's child, not mgmt's
  for (const char* nothing : {"00", "x", "", "4294967297", "77"}) {
    EXPECT_EQ(FindOid(nothing, 0).result, 0) << nothing;
  }
}

TEST_F(FlatInterfaceTest, FindsIdentifiersIgnoringCaseWithFindNext) {
  CompileBaseModules();
  // One report per definition, newest module first, then nothing until a restart.
  EXPECT_EQ(FindId("IFOPERSTATUS", 1, 0), (Found{1, "IF-MIB", "ifOperStatus"}));
  EXPECT_EQ(FindId("IFOPERSTATUS", 0, 0), (Found{1, "RFC1213-MIB", "ifOperStatus"}));
  EXPECT_EQ(FindId("IFOPERSTATUS", 0, 0).result, 0);
  EXPECT_EQ(FindId("IFOPERSTATUS", 0, 0).result, 0);
  EXPECT_EQ(FindId("ifoperstatus", 1, 0), (Found{1, "IF-MIB", "ifOperStatus"}));

  // Partial: every node whose name holds the text, in tree order.
  std::vector<Found> all;
  for (Found f = FindId("sYsUp", 1, 1); f.result == 1; f = FindId("sYsUp", 0, 1)) all.push_back(f);
  EXPECT_THAT(
      all, ElementsAre(Found{1, "RFC1213-MIB", "sysUpTime"}, Found{1, "SNMPv2-MIB", "sysUpTime"}));

  // A find with no walk under way starts at the top.
  EXPECT_EQ(FindId("nothing like it", 1, 1).result, 0);
  EXPECT_EQ(FindId("IfMib", 1, 0), (Found{1, "IF-MIB", "ifMIB"}));
}

// The window's reloads (of the store file; of the copy it kept, after a failed recompile) and a
// removal free the nodes that the searches stood on; a find-next afterwards starts again at
// the top.
TEST_F(FlatInterfaceTest, ReloadAndRemovalStartEverySearchAfresh) {
  CompileBaseModules();
  ASSERT_EQ(flat_->SaveMibs("mymibs.bin", nullptr), 0);  // no prompt: no restart

  const Found first = FindId("ifout", 1, 1);
  ASSERT_EQ(first.result, 1);
  ASSERT_NE(FindId("ifout", 0, 1), first);
  ASSERT_EQ(FindOid("1", 0).result, 1);
  ASSERT_EQ(FindOid("3", 1).result, 1);

  ASSERT_EQ(flat_->LoadMibs("mymibs.bin"), 0);
  EXPECT_EQ(FindId("ifout", 0, 1), first);
  EXPECT_EQ(FindOid("6", 1).result, 0);  // no node found last
  EXPECT_THAT(Modules(), ElementsAreArray(kBaseModules));

  // A failed load keeps the store and where the searches stand.
  std::ofstream("damaged.bin") << "not a store";
  EXPECT_EQ(flat_->LoadMibs("damaged.bin"), 8);
  EXPECT_EQ(flat_->LoadMibs("missing.bin"), 6);
  Found second = FindId("ifout", 0, 1);
  EXPECT_EQ(second.result, 1);
  EXPECT_NE(second, first);

  // The copy kept around a recompile is the store as it was, unsaved compiles included, and is
  // put back once; nothing of it is written to disk.
  EXPECT_EQ(flat_->PutBackKeptStore(), 1);
  ASSERT_EQ(flat_->KeepStore(), 0);
  ASSERT_EQ(FindId("ifInOctets", 1, 0), (Found{1, "IF-MIB", "ifInOctets"}));
  ASSERT_EQ(flat_->RemoveMib("IF-MIB"), 0);
  EXPECT_EQ(FindId("ifInOctets", 0, 0), (Found{1, "RFC1213-MIB", "ifInOctets"}));
  ASSERT_EQ(FindOid("1", 0).result, 1);
  ASSERT_EQ(flat_->PutBackKeptStore(), 0);
  EXPECT_THAT(Modules(), ElementsAreArray(kBaseModules));
  EXPECT_EQ(FindId("ifInOctets", 0, 0), (Found{1, "IF-MIB", "ifInOctets"}));
  EXPECT_EQ(FindOid("3", 1).result, 0);  // no node found last
  EXPECT_EQ(flat_->PutBackKeptStore(), 1);
  ASSERT_EQ(flat_->KeepStore(), 0);
  EXPECT_EQ(flat_->DropKeptStore(), 0);
  EXPECT_EQ(flat_->PutBackKeptStore(), 1);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    files.push_back(entry.path().filename().string());
  EXPECT_THAT(files, UnorderedElementsAre("mosy", "mymibs.def", "mymibs.err", "mymibs.bin",
                                          "mymibs.bin.lock", "damaged.bin"));
}

TEST_F(FlatInterfaceTest, RemovesAModuleFromTheListAndTheTree) {
  CompileBaseModules();
  char name[kMpEiModuleBufferSize] = {};
  ASSERT_EQ(flat_->LoadModules(name), 1);
  ASSERT_EQ(flat_->LoadModules(name), 1);

  // The first compiled module goes, though other modules' nodes hang below its nodes.
  ASSERT_EQ(flat_->RemoveMib("SNMPv2-SMI"), 0);
  std::vector<std::string> rest(kBaseModules.begin() + 1, kBaseModules.end());
  EXPECT_THAT(Modules(), ElementsAreArray(rest));
  EXPECT_EQ(FindId("ifOperStatus", 1, 0), (Found{1, "IF-MIB", "ifOperStatus"}));
  EXPECT_EQ(flat_->RemoveMib("SNMPv2-SMI"), 13);

  ASSERT_EQ(flat_->RemoveMib("IF-MIB"), 0);
  EXPECT_EQ(FindId("ifOperStatus", 1, 0), (Found{1, "RFC1213-MIB", "ifOperStatus"}));
  EXPECT_EQ(FindId("ifOperStatus", 0, 0).result, 0);
  EXPECT_EQ(FindId("ifXTable", 1, 0).result, 0);
  EXPECT_EQ(flat_->DumpMibContents("mymibs.out", "IF-MIB"), 13);
  // Its traps stay.
  ASSERT_EQ(flat_->DumpTraps("traps.out"), 0);
  EXPECT_THAT(ReadFile("traps.out"), HasSubstr("linkUp snmpTraps"));

  // What is left saves and loads back.
  ASSERT_EQ(flat_->SaveMibs("mymibs.bin", nullptr), 0);
  ASSERT_EQ(flat_->LoadMibs("mymibs.bin"), 0);
  rest.pop_back();
  EXPECT_THAT(Modules(), ElementsAreArray(rest));
}

TEST_F(FlatInterfaceTest, WithoutAStoreNothingIsFound) {
  flat_.reset();
  if (!FlatBinding::Unloaded()) GTEST_SKIP() << "the library stays loaded";
  flat_ = std::make_unique<FlatBinding>();

  EXPECT_EQ(flat_->LoadMibs("missing.bin"), 6);
  char module[kMpEiModuleBufferSize] = "unchanged", node[kMpEiNameBufferSize] = "unchanged";
  EXPECT_EQ(flat_->FindOid("1", module, node, 0), 0);
  EXPECT_EQ(flat_->FindOid("0", module, node, 0), 0);
  EXPECT_EQ(flat_->FindId("iso", module, node, 1, 0), 0);
  EXPECT_STREQ(module, "unchanged");
  EXPECT_STREQ(node, "unchanged");
  EXPECT_EQ(flat_->DumpMibContents("mymibs.out", "IF-MIB"), 1);
  EXPECT_EQ(flat_->DumpTraps("traps.out"), 1);
  EXPECT_EQ(flat_->RemoveMib("IF-MIB"), 1);
  EXPECT_EQ(flat_->KeepStore(), 1);
  EXPECT_EQ(flat_->PutBackKeptStore(), 1);
  std::ofstream("mymibs.def") << "%mib IF-MIB\n";
  EXPECT_EQ(flat_->CheckMibFile("mymibs.def", node), 1);
  EXPECT_STREQ(node, "IF-MIB");
  EXPECT_THAT(Modules(), ElementsAre());
  EXPECT_FALSE(fs::exists("mymibs.out"));
  EXPECT_FALSE(fs::exists("traps.out"));
  // Saving writes nothing and succeeds.
  EXPECT_EQ(flat_->SaveMibs("mymibs.bin", nullptr), 0);
  EXPECT_FALSE(fs::exists("mymibs.bin"));
}

// The window's backup around a recompile: it is put back only over a store file that is
// missing or damaged; beside a whole store file (another writer's save included) it is
// deleted and the store file kept.
TEST_F(FlatInterfaceTest, BacksUpTheStoreFileAndPutsTheBackupBackOnlyWhereItIsNeeded) {
  fs::create_directories("v1.2");
  ASSERT_EQ(CompileModule(BaseModuleFile("SNMPv2-SMI")), 0);
  ASSERT_EQ(flat_->SaveMibs("v1.2/mymibs.bin", nullptr), 0);
  const std::string store = ReadFile("v1.2/mymibs.bin");
  ASSERT_EQ(flat_->SaveMibFile("v1.2/mymibs.bin"), 0);
  EXPECT_EQ(ReadFile("v1.2/mymibs.bak"), store);  // only the file name's extension changes

  std::ofstream("v1.2/mymibs.bak") << "an older store";
  ASSERT_EQ(flat_->RestoreMibFile("v1.2/mymibs.bak"), 0);
  EXPECT_EQ(ReadFile("v1.2/mymibs.bin"), store);
  EXPECT_FALSE(fs::exists("v1.2/mymibs.bak"));

  for (const char* damage : {"broken", ""}) {
    ASSERT_EQ(flat_->SaveMibFile("v1.2/mymibs.bin"), 0);
    if (*damage != '\0') {
      std::ofstream("v1.2/mymibs.bin") << damage;
    } else {
      fs::remove("v1.2/mymibs.bin");
    }
    ASSERT_EQ(flat_->RestoreMibFile("v1.2/mymibs.bak"), 0);
    EXPECT_EQ(ReadFile("v1.2/mymibs.bin"), store);
    EXPECT_FALSE(fs::exists("v1.2/mymibs.bak"));
  }
  EXPECT_EQ(flat_->RestoreMibFile("v1.2/mymibs.bak"), 1);

  EXPECT_EQ(flat_->SaveMibFile("missing.bin"), 1);
  std::ofstream("store") << "plain";
  ASSERT_EQ(flat_->SaveMibFile("store"), 0);
  EXPECT_EQ(ReadFile("store.bak"), "plain");
  // A backup that cannot be put back is kept.
  fs::create_directories("locked.bin");
  std::ofstream("locked.bak") << "kept";
  EXPECT_EQ(flat_->RestoreMibFile("locked.bak"), 1);
  EXPECT_EQ(ReadFile("locked.bak"), "kept");
}

// Another writer holds the store file's lock: a save and the put-back of a backup wait for it,
// running the window's wait callback meanwhile, and go through once the lock is let go.
TEST_F(FlatInterfaceTest, AWriterWaitingForTheStoresLockRunsTheWaitCallback) {
  ASSERT_EQ(CompileModule(BaseModuleFile("SNMPv2-SMI")), 0);
  ASSERT_EQ(flat_->SaveMibs("mymibs.bin", nullptr), 0);
  const std::string saved = ReadFile("mymibs.bin");
  struct Waiting {
    int calls = 0;
    std::optional<WriterLockHeld> otherWriter;
    static void Meanwhile(void* context) {
      auto* self = static_cast<Waiting*>(context);
      if (++self->calls == 3) self->otherWriter.reset();
    }
  } waiting;
  struct Registered {
    FlatBinding& flat;
    ~Registered() { flat.SetWaitCallback(nullptr, nullptr); }
  } registered{*flat_};
  ASSERT_EQ(flat_->SetWaitCallback(&Waiting::Meanwhile, &waiting), 0);

  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "put-back");
    if (!save) {
      ASSERT_EQ(flat_->SaveMibFile("mymibs.bin"), 0);
      fs::remove("mymibs.bin");
    }
    waiting.calls = 0;
    waiting.otherWriter.emplace("mymibs.bin");
    EXPECT_EQ(save ? flat_->SaveMibs("mymibs.bin", nullptr) : flat_->RestoreMibFile("mymibs.bak"),
              0);
    EXPECT_EQ(waiting.calls, 3);
    EXPECT_EQ(ReadFile("mymibs.bin"), saved);
    EXPECT_FALSE(fs::exists("mymibs.bak"));
  }
}

TEST_F(FlatInterfaceTest, ReadsTheModuleNameOfTheFirstMibLine) {
  struct Case {
    std::string text;
    int result;
    std::string name;
  } cases[] = {
      {"%n0\n%mib IF-MIB\n%mib OTHER-MIB\n", 0, "IF-MIB"},
      {"%mib IF-MIB", 0, "IF-MI"},  // a last line without its line feed loses a character
      {"%mib\n", 0, ""},            // too short for a name
      {"%mib", 0, ""},
      // Lines are read in pieces of 255 characters.
      {std::string(300, 'x') + "%mib\n", 0, std::string(40, 'x') + "%mib"},
      {"%node iso 1\n", 13, "unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream("names.def", std::ios::binary | std::ios::trunc) << c.text;
    char name[kMpEiNameBufferSize] = "unchanged";
    EXPECT_EQ(flat_->GetLatestCompiledMibName("names.def", name), c.result);
    EXPECT_EQ(name, c.name);
  }
  char name[kMpEiNameBufferSize] = "unchanged";
  EXPECT_EQ(flat_->GetLatestCompiledMibName("missing.def", name), 6);
  EXPECT_STREQ(name, "unchanged");
}

}  // namespace
}  // namespace cvd::mib::testing
