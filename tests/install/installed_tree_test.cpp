// The suite as scripts/install lays it out and sets it up: a tree that stands on its own, the
// values and files the programs read, menu entries and a boot unit that the desktop's and the
// init system's own checkers accept, and an uninstall that takes back what the install made.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "db/odbc/connection.h"
#include "db/setup/setup.h"
#include "tests/install/hidden_build.h"
#include "tests/install/installation.h"
#include "testsupport/wait_for.h"

namespace cvd::install::testing {
namespace {

using cvd::testing::FileText;

constexpr const char* kManagerKey = "SOFTWARE\\Halcyra\\Marlowen\\Manager";
constexpr const char* kSuiteKey = "SOFTWARE\\Halcyra\\Corvida";
constexpr const char* kReceiverKey = "SYSTEM\\CurrentControlSet\\Services\\KxReceiver";

class InstalledTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto installed = tree_.install();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }

  static bool IsElf(const fs::path& file) {
    char magic[4] = {};
    std::ifstream(file, std::ios::binary).read(magic, 4);
    return std::string(magic, 4) ==
           "\x7f"
           "ELF";
  }
  std::vector<fs::path> Files(const fs::path& folder) const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (!entry.is_directory()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  Installation tree_;
};

// ldd of every program and library of the tree, with the source and build trees out of sight
// where the machine allows it: nothing is missing and nothing comes from the build.
TEST_F(InstalledTreeTest, ProgramsAndLibrariesResolveWithoutTheBuildTree) {
  bool hidden = CannotHideTheBuild().empty();
  int checked = 0;
  for (const auto& folder : {tree_.bin(), tree_.lib()}) {
    for (const auto& file : Files(folder)) {
      if (!IsElf(file)) continue;
      ++checked;
      auto ldd = hidden ? RunWithoutTheBuild("/usr/bin/ldd", {file.string()})
                        : RunProgram("/usr/bin/ldd", {file.string()});
      EXPECT_EQ(ldd.exitCode, 0) << file << ldd.err;
      EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << file << "\n" << ldd.out;
      EXPECT_EQ(ldd.out.find(CVD_BUILD_DIR), std::string::npos) << file << "\n" << ldd.out;
      auto dynamic = RunProgram("/usr/bin/readelf", {"-d", file.string()});
      std::string runpath = folder == tree_.bin() ? "[$ORIGIN/../lib]" : "[$ORIGIN]";
      EXPECT_NE(dynamic.out.find("(RUNPATH)            Library runpath: " + runpath),
                std::string::npos)
          << file << "\n"
          << dynamic.out;
    }
  }
  // The programs and libraries of the suite, each once.
  EXPECT_EQ(checked, 22 + 8);
  if (!hidden) GTEST_SKIP() << CannotHideTheBuild();
}

// What the programs look for beside themselves and in the installation's share folder, and
// the record of every file that the uninstall program works from.
TEST_F(InstalledTreeTest, TreeHoldsWhatTheProgramsStartAndRecordsEveryFile) {
  for (const char* program : {"KxConsole", "oidscope", "mosy", "cvdSupport", "cvdExplorer",
                              "cvdConsole", "zarntftp", "procwarden", "sinkhost", "netsend"})
    EXPECT_EQ(access((tree_.bin() / program).c_str(), X_OK), 0) << program;
  for (const char* page :
       {"kxconsole-help.html", "cvdHelp.htm", "cvd-support.htm", "zarntftp.htm"}) {
    EXPECT_TRUE(fs::is_symlink(tree_.bin() / page)) << page;
    EXPECT_TRUE(fs::is_regular_file(tree_.bin() / page)) << page;
    EXPECT_TRUE(fs::equivalent(tree_.bin() / page, tree_.share() / "help" / page)) << page;
  }
  for (const char* module : {"SNMPv2-SMI.mib", "SNMPv2-TC.mib", "IF-MIB.mib"})
    EXPECT_TRUE(fs::is_regular_file(tree_.share() / "mibs" / module)) << module;
  EXPECT_TRUE(
      fs::is_regular_file(tree_.prefix() / "share/icons/hicolor/48x48/apps/halcyra-kxconsole.png"));

  std::set<fs::path> recorded;
  for (const char* name : {"install-manifest.txt", "setup-manifest.txt"}) {
    std::ifstream record(tree_.share() / name);
    for (std::string line; std::getline(record, line);) recorded.insert(line);
  }
  // Only the receiver's settings are not: the uninstall hook decides about them.
  for (const auto& file : Files(tree_.prefix())) {
    if (file != tree_.bin() / "trapsink.ini") {
      EXPECT_TRUE(recorded.count(file)) << file;
    }
  }
  for (const auto& file : Files(tree_.menu())) EXPECT_TRUE(recorded.count(file)) << file;
  EXPECT_TRUE(recorded.count(tree_.unit()));
}

// The installed mosy finds the base modules of its own installation.
TEST_F(InstalledTreeTest, InstalledMosyCompilesWithTheInstalledBaseModules) {
  if (auto why = CannotHideTheBuild(); !why.empty()) GTEST_SKIP() << why;
  cvd::testing::TempDir work;
  std::ofstream(work / "TEST-MIB.mib") << R"(TEST-MIB DEFINITIONS ::= BEGIN
IMPORTS MODULE-IDENTITY, OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI
        DisplayString FROM SNMPv2-TC;
testMib MODULE-IDENTITY
    LAST-UPDATED "202401010000Z" ORGANIZATION "Test" CONTACT-INFO "Test"
    DESCRIPTION "Test." ::= { enterprises 32473 99 }
testName OBJECT-TYPE SYNTAX DisplayString MAX-ACCESS read-only STATUS current
    DESCRIPTION "A name." ::= { testMib 1 }
END
)";
  auto env = tree_.environment();
  auto mosy = RunWithoutTheBuild("/bin/sh",
                                 {"-c", "cd \"$0\" && exec \"$1\" TEST-MIB.mib",
                                  work.path().string(), (tree_.bin() / "mosy").string()},
                                 env);
  EXPECT_EQ(mosy.exitCode, 0) << mosy.out << mosy.err << FileText(work / "mymibs.err");
  EXPECT_NE(FileText(work / "mymibs.def").find("testName"), std::string::npos);
}

// An installed program names no path of the checkout or the build: nothing it would find there
// (a MIB folder, a help page, a library) is the installation's. Every file of the tree is
// read, programs and libraries as the bytes they hold.
TEST_F(InstalledTreeTest, NoFileNamesTheCheckoutOrTheBuild) {
  const std::string checkout = fs::path(CVD_SOURCE_DIR).lexically_normal().string();
  const std::string build = fs::path(CVD_BUILD_DIR).lexically_normal().string();
  for (const auto& file : Files(tree_.prefix())) {
    if (fs::is_symlink(file)) continue;  // the help pages' links, into the tree
    std::string bytes = FileText(file);
    for (const auto& path : {checkout, build})
      EXPECT_EQ(bytes.find(path), std::string::npos) << file << " names " << path;
  }
}

// The values the programs read at start-up, and a second install that keeps what the
// consoles changed and counts the trap manager once.
TEST_F(InstalledTreeTest, SetUpWritesTheValuesTheProgramsRead) {
  const std::string bin = tree_.bin().string();
  EXPECT_EQ(tree_.value(kManagerKey, "KxInstallPath"), bin);
  EXPECT_EQ(tree_.value(kManagerKey, "KxVersion"), "3.0.0");
  EXPECT_EQ(tree_.value(kManagerKey, "KxPurgeFreqDays"), "7");
  EXPECT_EQ(tree_.value(kManagerKey, "KxAckFreqHours"), "12");
  EXPECT_EQ(tree_.value(kManagerKey, "Archive"), "0");
  EXPECT_EQ(tree_.value(kSuiteKey, "LocalRootDir"), bin);
  EXPECT_EQ(tree_.value(kSuiteKey, "DBPath"), tree_.state().string());
  EXPECT_EQ(tree_.value(kSuiteKey, "RefCount"), "1");
  EXPECT_EQ(tree_.value("SOFTWARE\\Halcyra\\cvdExplorer", "LocalRootDir"), bin);
  EXPECT_EQ(tree_.value(kReceiverKey, "Start"), "2");  // automatic
  EXPECT_EQ(tree_.value(kReceiverKey, "ImagePath"), (tree_.bin() / "procwarden").string());
  EXPECT_EQ(tree_.value(std::string(kReceiverKey) + "\\Parameters", "Application"),
            (tree_.bin() / "sinkhost").string());
  EXPECT_NE(FileText(tree_.bin() / "trapsink.ini").find("dbname = cvddb"), std::string::npos);
  EXPECT_NE(FileText(tree_.odbc() / "odbc.ini").find("[cvddb]"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(tree_.state() / "cvddbv3.db"));

  auto reg = [&](const std::vector<std::string>& args) {
    return RunProgram((tree_.bin() / "reg").string(), args, tree_.environment());
  };
  ASSERT_EQ(reg({"add", std::string("HKLM\\") + kManagerKey, "/v", "KxPurgeFreqDays", "/t",
                 "REG_DWORD", "/d", "30"})
                .exitCode,
            0);
  std::ofstream(tree_.bin() / "trapsink.ini", std::ios::app) << "; edited\n";
  auto again = tree_.install();
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(tree_.value(kManagerKey, "KxPurgeFreqDays"), "30");
  EXPECT_EQ(tree_.value(kSuiteKey, "RefCount"), "1");
  EXPECT_NE(FileText(tree_.bin() / "trapsink.ini").find("; edited"), std::string::npos);
}

// An argument of an Exec line, with the quoting of the desktop entry format undone.
std::vector<std::string> ExecWords(const std::string& exec) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (quoted && c == '\\' && i + 1 < exec.size()) {
      word += exec[++i];
    } else if (c == '"') {
      quoted = !quoted, any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !word.empty()) words.push_back(word);
      word.clear(), any = false;
    } else {
      word += c;
    }
  }
  if (any || !word.empty()) words.push_back(word);
  return words;
}

std::string Field(const std::string& entry, const std::string& key) {
  std::smatch match;
  std::regex line("(^|\n)" + key + "=([^\n]*)");
  return std::regex_search(entry, match, line) ? match[2].str() : std::string();
}

// The Start-menu and desktop shortcuts as desktop entries: each valid for the desktop's own
// checker, each starting a program or page of this installation, with an icon there; and the
// boot unit as systemd reads it.
TEST_F(InstalledTreeTest, MenuEntriesAndBootUnitPassTheirCheckers) {
  if (!fs::exists("/usr/bin/desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate missing: run scripts/install-deps";
  std::set<std::string> entries;
  for (const auto& file : Files(tree_.menu())) entries.insert(fs::relative(file, tree_.menu()));
  EXPECT_EQ(entries, (std::set<std::string>{
                         "Corvida/Corvida Console.desktop",
                         "Corvida/Corvida Explorer/Corvida Explorer.desktop",
                         "Corvida/Help.desktop",
                         "Corvida/Kestrion/Kestrion Console.desktop",
                         "Corvida/Kestrion/Kestrion Help.desktop",
                         "Corvida/Kestrion/Mib Compiler.desktop",
                         "Corvida/Support.desktop",
                         "Zarnox/TFTP Server.desktop",
                     }));
  auto files = Files(tree_.menu());
  files.push_back(tree_.desktop() / "Corvida Console.desktop");
  for (const auto& file : files) {
    auto check = RunProgram("/usr/bin/desktop-file-validate", {file.string()});
    EXPECT_EQ(check.exitCode, 0) << file << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "") << file;
    std::string entry = FileText(file);
    auto words = ExecWords(Field(entry, "Exec"));
    ASSERT_FALSE(words.empty()) << file;
    std::size_t at = 0;
    if (words[0] == "env") {
      std::map<std::string, std::string> set;
      for (at = 1; at < words.size() && words[at].find('=') != std::string::npos; ++at)
        set[words[at].substr(0, words[at].find('='))] = words[at].substr(words[at].find('=') + 1);
      EXPECT_EQ(set["CVD_ROOT"], tree_.state().string()) << file;
      EXPECT_EQ(set["ODBCSYSINI"], tree_.odbc().string()) << file;
    }
    ASSERT_LT(at, words.size()) << file;
    EXPECT_EQ(fs::path(words[at]).parent_path(), tree_.bin()) << file;
    EXPECT_EQ(access(words[at].c_str(), X_OK), 0) << file;
    // A help entry names its title and a page of the installed help.
    if (fs::path(words[at]).filename() == "halcyra-help") {
      ASSERT_EQ(words.size(), at + 3) << file;
      EXPECT_EQ(fs::path(words[at + 2]).parent_path(), tree_.share() / "help") << file;
      EXPECT_TRUE(fs::is_regular_file(words[at + 2])) << file;
    }
    for (int size : {16, 32, 48, 256})
      EXPECT_TRUE(fs::is_regular_file(tree_.icons() /
                                      (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                                      (Field(entry, "Icon") + ".png")))
          << file << " " << size;
  }
  const std::string shell = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  EXPECT_EQ(tree_.value(shell, "Common Programs"), tree_.menu().string());
  EXPECT_EQ(tree_.value(shell, "Common Desktop"), tree_.desktop().string());

  if (!fs::exists("/usr/bin/systemd-analyze"))
    GTEST_SKIP() << "systemd-analyze missing: run scripts/install-deps";
  std::string unit = FileText(tree_.unit());
  EXPECT_NE(unit.find("ExecStart=-" + (tree_.bin() / "kxsc").string() + " boot\n"),
            std::string::npos)
      << unit;
  EXPECT_NE(unit.find("ExecStop=" + (tree_.bin() / "kxsc").string() + " shutdown\n"),
            std::string::npos);
  EXPECT_NE(unit.find("CVD_ROOT=" + tree_.state().string()), std::string::npos) << unit;
  auto verify = RunProgram("/usr/bin/systemd-analyze", {"verify", tree_.unit().string()},
                           {{"SYSTEMD_LOG_LEVEL", "notice"}});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.out + verify.err, "");
}

// What the trap manager's uninstall hook takes away, by the names the program folder holds
// them under here.
const char* const kRemovedByTheHook[] = {
    "procwarden", "sinkhost",        "trapsinklog.txt", "mymibs.out",    "traps.out",
    "mymibs.def", "mymibs.err",      "WindowPrint.txt", "KxConsole.log", "cvdConsole",
    "cvdSupport", "cvd-support.htm", "cvdExplorer",     "cvdLog.txt",    "mymibs.def.lock"};

struct UninstallCase {
  const char* name;
  std::string answer;  // empty: no terminal
  bool keepsSettings;
};

void PrintTo(const UninstallCase& c, std::ostream* out) { *out << c.name; }

class UninstallTest : public InstalledTreeTest,
                      public ::testing::WithParamInterface<UninstallCase> {};

// The installation leaves by its uninstall hooks and the record of its files: nothing of it
// stays but what the answer keeps (trapsink.ini and the database).
TEST_P(UninstallTest, LeavesOnlyWhatTheAnswerKeeps) {
  const auto& param = GetParam();
  for (const char* work :
       {"trapsinklog.txt", "mymibs.def", "mymibs.def.lock", "mymibs.err", "cvdLog.txt"})
    std::ofstream(tree_.bin() / work) << "work\n";
  auto removed = tree_.uninstall(param.answer);
  ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  if (!param.answer.empty()) {
    EXPECT_NE(removed.out.find("Do you want to keep configuration settings?"), std::string::npos)
        << removed.out;
  }

  for (const char* file : kRemovedByTheHook) EXPECT_FALSE(fs::exists(tree_.bin() / file)) << file;
  EXPECT_FALSE(fs::exists(tree_.lib()));
  EXPECT_FALSE(fs::exists(tree_.prefix() / "share"));
  EXPECT_EQ(fs::exists(tree_.bin() / "trapsink.ini"), param.keepsSettings);
  EXPECT_EQ(fs::exists(tree_.state() / "cvddbv3.db"), param.keepsSettings);
  if (param.keepsSettings) {
    EXPECT_EQ(Files(tree_.prefix()), std::vector<fs::path>{tree_.bin() / "trapsink.ini"});
  } else {
    EXPECT_FALSE(fs::exists(tree_.prefix()));
  }
  // What the set-up made outside the tree.
  EXPECT_FALSE(fs::exists(tree_.menu()));
  EXPECT_FALSE(fs::exists(tree_.data() / "icons"));
  EXPECT_FALSE(fs::exists(tree_.desktop() / "Corvida Console.desktop"));
  EXPECT_FALSE(fs::exists(tree_.unit()));
  EXPECT_EQ(FileText(tree_.odbc() / "odbc.ini").find("[cvddb]"), std::string::npos);
  EXPECT_EQ(tree_.value(kManagerKey, "KxInstallPath"), "");
  EXPECT_EQ(tree_.value(kSuiteKey, "LocalRootDir"), "");
  EXPECT_EQ(tree_.value(kReceiverKey, "ImagePath"), "");
}

INSTANTIATE_TEST_SUITE_P(Answers, UninstallTest,
                         ::testing::Values(UninstallCase{"NoTerminal", "", true},
                                           UninstallCase{"KeepYes", "y", true},
                                           UninstallCase{"KeepNo", "n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --postgres makes the event database on a server as cvddb-create does and registers it; the
// last lines say that the data source names another database now, and where the one it named
// before is, which keeps its rows.
TEST_F(InstalledTreeTest, PostgresDatabaseOnAServer) {
  auto server = db::testing::TestPostgresServer();
  if (!server) GTEST_SKIP() << "no PostgreSQL server for this run (CVD_TEST_PGHOST)";
  cvd::testing::ScopedEnv sys("ODBCSYSINI", tree_.odbc().string());
  cvd::testing::ScopedEnv ini("ODBCINI", (tree_.odbc() / "odbc.ini").string());
  db::Environment env;
  // The first look at the data source is the one after the update: unixODBC keeps what it read
  // of odbc.ini for a while in the process.
  const std::string old = (tree_.state() / "cvddbv3.db").string();
  db::Connection(env, db::setup::SqliteDataSource("", old).connectionString(),
                 std::chrono::seconds(5))
      .execute("INSERT INTO EventTrap (EnterpriseOid, EventTime) VALUES (?, ?)",
               {"1.3.6.1.4.1.9.1", std::int64_t{1}});
  std::string database = db::testing::UniqueDatabaseName();
  auto installed = tree_.install({"--postgres", database, "--host", server->host, "--port",
                                  server->port, "--user", server->user});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  std::string odbc = FileText(tree_.odbc() / "odbc.ini");
  EXPECT_NE(odbc.find("Database=" + database + "\n"), std::string::npos) << odbc;
  {
    db::Connection connection(env, "cvddb", std::chrono::seconds(5));
    EXPECT_EQ(connection.engine(), db::Engine::PostgreSQL);
    EXPECT_EQ(connection.queryOne("SELECT COUNT(*) FROM EventTrap")->int64(0), 0);
  }
  const auto summary = installed.out.find("Installed in");
  ASSERT_NE(summary, std::string::npos) << installed.out;
  const std::string last = installed.out.substr(summary);
  EXPECT_NE(last.find("data source cvddb now names another database"), std::string::npos) << last;
  EXPECT_NE(last.find(old), std::string::npos) << last;
  db::Connection before(env, db::setup::SqliteDataSource("", old).connectionString(),
                        std::chrono::seconds(5));
  EXPECT_EQ(before.queryOne("SELECT EnterpriseOid FROM EventTrap")->text(0), "1.3.6.1.4.1.9.1");
  db::setup::DropPostgresDatabase(env, *server, database);
}

}  // namespace
}  // namespace cvd::install::testing
