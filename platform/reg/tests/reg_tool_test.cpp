/*
 * Runs the reg tool as a separate process on a store in a temporary folder and checks its exit
 * code, its output and what it leaves on disk. The fixture names that folder to the tool through
 * CVD_ROOT, and the commands of one test build on each other only through the store: what an add
 * writes, a later query, delete or export finds. Two tests also open a store through the library,
 * one to check the bytes the tool wrote, the other to prepare data for it to read. Many outputs
 * are compared whole, so a change of spacing, order or wording shows up here.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

using cvd::testing::ProgramResult;
using cvd::testing::TempDir;
using ::testing::HasSubstr;

// Given with the short hive name, while the expected outputs spell out HKEY_LOCAL_MACHINE, so the
// tests cover that translation too.
constexpr const char* kKey = "HKLM\\SOFTWARE\\Halcyra\\Marlowen\\Manager";
// Compared with the whole of err, line end included, so the tool may write nothing else there when
// a key or value is missing.
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

class RegTool : public ::testing::Test {
 protected:
  TempDir root;

  // Starts a new process for each command: nothing is carried over in memory, and a value read
  // back must have come from the store.
  ProgramResult Reg(const std::vector<std::string>& args) {
    return cvd::testing::RunProgram(REG_TOOL, args, {{"CVD_ROOT", root.path().string()}});
  }
  // For the commands that answer with this one line (add, delete, export). It uses EXPECT, so a
  // test goes on after a failed step and may report follow-up failures.
  void ExpectOk(const std::vector<std::string>& args) {
    ProgramResult r = Reg(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "The operation completed successfully.\n");
  }
};

struct TypedValue {
  const char* type;
  const char* data;
  const char* shown;  // the data column of reg query
};

TEST_F(RegTool, SetsAndReadsBackEveryType) {
  // Numbers go in as decimal or 0x-hex and come back as unpadded lower-case hex, so 12 gives 0xc;
  // binary digits come back in upper case. The \0 in the list row is a typed backslash and zero,
  // not a NUL byte.
  const TypedValue cases[] = {
      {"REG_SZ", "C:\\Program Files\\Kestrion", "C:\\Program Files\\Kestrion"},
      {"REG_EXPAND_SZ", "%CVD_ROOT%\\db", "%CVD_ROOT%\\db"},
      {"REG_DWORD", "12", "0xc"},
      {"REG_DWORD", "0xFFFFFFFF", "0xffffffff"},
      {"REG_MULTI_SZ", "public\\0private\\0trap", "public\\0private\\0trap"},
      {"REG_BINARY", "00ff10Ab", "00FF10AB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.data);
    // The rows share one value name, so each add after the first must replace both type and data
    // of the row before.
    ExpectOk({"add", kKey, "/v", "Setting", "/t", c.type, "/d", c.data});
    ProgramResult r = Reg({"query", kKey, "/v", "Setting"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.out,
        std::string("\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Halcyra\\Marlowen\\Manager\n    Setting    ") +
            c.type + "    " + c.shown + "\n\n");
  }
  // The values land in the store where the library reads them.
  auto registry = cvd::reg::Registry::Open(root.path());
  cvd::reg::Key key;
  cvd::reg::Value value;
  ASSERT_EQ(registry.openKey(cvd::reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                             cvd::reg::access::kRead, key),
            0);
  ASSERT_EQ(key.query("Setting", value), 0);
  // The last row of the table is what remains under Setting, so a new last row needs a new
  // expectation here. The comparison covers type and bytes.
  EXPECT_EQ(value, cvd::reg::Value::Binary({0x00, 0xff, 0x10, 0xab}));
}

TEST_F(RegTool, MultiStringTakesAnotherSeparatorAndDefaultValueHasNoName) {
  // With add, /s names the separator; with query and delete it asks for recursion.
  ExpectOk({"add", kKey, "/v", "Hosts", "/t", "REG_MULTI_SZ", "/s", ",", "/d", "a,b"});
  // Without /t the type falls back to REG_SZ, as the listing below shows.
  ExpectOk({"add", kKey, "/ve", "/d", "manager"});
  ProgramResult r = Reg({"query", kKey});
  // Items are shown joined with \0 whatever separator they were entered with. Values keep the
  // order of writing, so the default value comes second.
  EXPECT_EQ(r.out,
            "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Halcyra\\Marlowen\\Manager\n"
            "    Hosts    REG_MULTI_SZ    a\\0b\n"
            "    (Default)    REG_SZ    manager\n");
}

TEST_F(RegTool, RefusesBadDataAndStoresNothing) {
  // The rows sit at the edges of what ParseData accepts: 4294967296 is one more than 32 bits can
  // hold, and a\0\0b has two separators in a row, hence an empty item.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"/t", "REG_DWORD", "/d", "12x"}, "Invalid REG_DWORD data"},
      {{"/t", "REG_DWORD", "/d", "-1"}, "Invalid REG_DWORD data"},
      {{"/t", "REG_DWORD", "/d", "4294967296"}, "Invalid REG_DWORD data"},
      {{"/t", "REG_BINARY", "/d", "abc"}, "even number"},
      {{"/t", "REG_BINARY", "/d", "zz"}, "hexadecimal digits"},
      {{"/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"}, "empty"},
      {{"/t", "REG_QWORD", "/d", "1"}, "Unknown value type"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"add", kKey, "/v", "Bad"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = Reg(args);
    EXPECT_EQ(r.exitCode, 1) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
  // The rows all aim at one key that did not exist before, so not found here means that no refused
  // add left even an empty key behind.
  ProgramResult r = Reg({"query", kKey});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, kNotFound);
}

TEST_F(RegTool, DeletesAKeyWithSubkeysOnlyWhenAskedToRecurse) {
  // Together with kKey this gives Halcyra two direct subkeys, Corvida and Marlowen.
  ExpectOk({"add", "HKLM\\SOFTWARE\\Halcyra\\Corvida", "/v", "DBPath", "/d", "/var/lib/cvd"});
  ExpectOk({"add", kKey, "/v", "KxVersion", "/d", "3.0"});

  ProgramResult refused = Reg({"delete", "HKLM\\SOFTWARE\\Halcyra"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("use /s"));
  EXPECT_EQ(Reg({"query", kKey, "/v", "KxVersion"}).exitCode, 0);

  ExpectOk({"delete", "HKLM\\SOFTWARE\\Halcyra", "/s"});
  EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE\\Halcyra"}).err, kNotFound);
  // Recursion only goes down: the parent of the deleted key stays.
  EXPECT_EQ(Reg({"query", "HKLM\\SOFTWARE"}).exitCode, 0);
}

TEST_F(RegTool, DeletesOneValueOrAllValuesOfAKey) {
  for (const char* name : {"A", "B", "C"})
    ExpectOk({"add", kKey, "/v", name, "/t", "REG_DWORD", "/d", "1"});
  // An add without a value name creates the key alone. Sub is there to show that /va leaves
  // subkeys in place.
  ExpectOk({"add", std::string(kKey) + "\\Sub"});
  ExpectOk({"delete", kKey, "/v", "B"});
  EXPECT_EQ(Reg({"query", kKey, "/v", "B"}).err, kNotFound);
  EXPECT_EQ(Reg({"delete", kKey, "/v", "B"}).err, kNotFound);
  ExpectOk({"delete", kKey, "/va"});
  // The key outlives its values, and a query without /s names its direct subkeys after a blank
  // line.
  EXPECT_EQ(Reg({"query", kKey}).out,
            "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Halcyra\\Marlowen\\Manager\n\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halcyra\\Marlowen\\Manager\\Sub\n");
}

TEST_F(RegTool, QueriesATreeAndExportsIt) {
  ExpectOk({"add", "HKCU\\Software\\Kestrion", "/v", "Name", "/d", "say \"hi\" C:\\x"});
  ExpectOk(
      {"add", "HKCU\\Software\\Kestrion\\Window", "/v", "Left", "/t", "REG_DWORD", "/d", "255"});
  ExpectOk(
      {"add", "HKCU\\Software\\Kestrion\\Window", "/v", "Raw", "/t", "REG_BINARY", "/d", "0102"});
  ExpectOk({"add", "HKCU\\Software\\Kestrion\\Window", "/v", "List", "/t", "REG_MULTI_SZ", "/d",
            "a\\0b"});

  ProgramResult tree = Reg({"query", "HKCU\\Software", "/s"});
  // Software exists only as a parent, so its block is a bare name. A key comes before its subkeys,
  // and values follow the order of the adds.
  EXPECT_EQ(tree.out,
            "\nHKEY_CURRENT_USER\\Software\n"
            "\nHKEY_CURRENT_USER\\Software\\Kestrion\n"
            "    Name    REG_SZ    say \"hi\" C:\\x\n"
            "\nHKEY_CURRENT_USER\\Software\\Kestrion\\Window\n"
            "    Left    REG_DWORD    0xff\n"
            "    Raw    REG_BINARY    0102\n"
            "    List    REG_MULTI_SZ    a\\0b\n");

  const auto file = root / "kestrion.reg";
  ExpectOk({"export", "HKCU\\Software\\Kestrion", file.string()});
  std::ifstream in(file);
  // Quotes and backslashes in Name are escaped, 255 is padded to eight hex digits, and the list
  // becomes raw bytes: a NUL after each item (61,00 and 62,00) and one more to close the list.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\Software\\Kestrion]\n"
            "\"Name\"=\"say \\\"hi\\\" C:\\\\x\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Kestrion\\Window]\n"
            "\"Left\"=dword:000000ff\n"
            "\"Raw\"=hex:01,02\n"
            "\"List\"=hex(7):61,00,62,00,00\n\n");
}

TEST_F(RegTool, ReportsBadCommandsAndADamagedStore) {
  // In turn: no command, no key, an unknown command, an unknown option, a type without a value
  // name, and an export without a file.
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"query"},
                                                                {"frobnicate", kKey},
                                                                {"query", kKey, "/x"},
                                                                {"add", kKey, "/t", "REG_SZ"},
                                                                {"export", kKey}}) {
    ProgramResult r = Reg(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Invalid syntax"));
  }
  ProgramResult badRoot = Reg({"query", "HKXX\\SOFTWARE"});
  EXPECT_EQ(badRoot.exitCode, 1);
  EXPECT_THAT(badRoot.err, HasSubstr("Invalid key name"));
  EXPECT_EQ(Reg({"/?"}).exitCode, 0);

  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the tool starts.
  std::ofstream(root / "registry.db") << std::string(4096, 'x');
  ProgramResult damaged = Reg({"query", kKey});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_THAT(damaged.err, HasSubstr("ERROR: The configuration registry database is corrupt."));
  EXPECT_THAT(damaged.err, HasSubstr("left as it is for inspection"));
}

// A query only reads: the store, its journal and the folder stay as they were, whether another
// process holds the store open (its journal files are beside it) or none does (no journal
// files, and none appear), also for a user who has no branch of its own in the store yet, or
// where there is no store.
TEST_F(RegTool, AQueryWritesNothing) {
  for (bool heldOpen : {true, false}) {
    SCOPED_TRACE(heldOpen ? "held open" : "closed");
    TempDir folder;
    // An optional, so that the connection can be closed in the middle of a pass.
    std::optional<cvd::reg::Registry> other = cvd::reg::Registry::Open(folder.path(), "someone");
    {
      // An open Key shares ownership of the store, so it has to go at the end of this block;
      // otherwise the reset below would not close the connection.
      cvd::reg::Key key;
      ASSERT_EQ(other->createKey(cvd::reg::Hive::LocalMachine, "SOFTWARE\\Halcyra",
                                 cvd::reg::access::kAllAccess, key),
                0);
      ASSERT_EQ(key.set("Setting", cvd::reg::Value::String("kept")), 0);
    }
    if (!heldOpen) other.reset();
    // Every file's size and a digest of its bytes (the shared-memory index of an open store
    // is no data: by name alone).
    auto files = [&] {
      std::map<std::string, std::string> found;
      for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        found[name] = name.ends_with("-shm") ? ""
                                             : std::to_string(bytes.size()) + " bytes, " +
                                                   std::to_string(std::hash<std::string>{}(bytes));
      }
      return found;
    };
    // Taken after the reset, because closing the store can itself change which files lie in the
    // folder.
    const auto before = files();
    ProgramResult r =
        cvd::testing::RunProgram(REG_TOOL, {"query", "HKLM\\SOFTWARE\\Halcyra", "/v", "Setting"},
                                 {{"CVD_ROOT", folder.path().string()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Setting    REG_SZ    kept"));
    // Comparing the maps also catches files that appeared or vanished.
    EXPECT_EQ(files(), before);
  }
  // No store: it reads as an empty one, and neither folder nor store is made.
  TempDir none;
  ProgramResult empty = cvd::testing::RunProgram(REG_TOOL, {"query", "HKLM", "/s"},
                                                 {{"CVD_ROOT", (none / "state").string()}});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "\nHKEY_LOCAL_MACHINE\n");
  EXPECT_FALSE(std::filesystem::exists(none / "state"));
}

}  // namespace
