// Data sources read back from odbc.ini, with the user's file in front of the system's.
#include <gtest/gtest.h>

#include <fstream>

#include "db/setup/setup.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::db::setup {
namespace {

using cvd::testing::ScopedEnv;
using cvd::testing::TempDir;

constexpr char kSystemIni[] =
    "[ODBC Data Sources]\nshared = SQLite3\n\n"
    "[shared]\nDriver = SQLite3\nDatabase = /srv/shared.db\n";
constexpr char kUserIni[] =
    "[ODBC Data Sources]\nshared = PostgreSQL Unicode\nlisted = SQLite3\nnofile = SQLite3\n"
    "empty = SQLite3\n\n"
    "[shared]\nDatabase = cvddb\n\n[nofile]\nTimeout = 5000\n\n[empty]\nDatabase =\n";

// unixODBC keeps what it read of odbc.ini until a registration changes it, so the files are
// written once for the whole program, before anything reads them.
class RegisteredSourceTest : public ::testing::Test {
 protected:
  static const TempDir& Folder() {
    static TempDir folder;
    static bool written = [] {
      std::ofstream(folder / "odbc.ini") << kSystemIni;
      std::ofstream(folder / "user.ini") << kUserIni;
      return true;
    }();
    (void)written;
    return folder;
  }

  ScopedEnv system_{"ODBCSYSINI", Folder().path().string()};
  ScopedEnv user_{"ODBCINI", (Folder() / "user.ini").string()};
};

TEST_F(RegisteredSourceTest, EachStepOfTheLookUpIsTold) {
  const struct {
    const char* name;
    Lookup lookup;
    std::string driver, database;
  } cases[] = {
      {"shared", Lookup::Found, "PostgreSQL Unicode", "cvddb"},  // the user's entry
      {"missing", Lookup::NotListed, "", ""},
      {"listed", Lookup::NoSection, "SQLite3", ""},
      {"nofile", Lookup::NoDatabase, "SQLite3", ""},
      {"empty", Lookup::NoDatabase, "SQLite3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegisteredSource source = ReadRegisteredSource(c.name);
    EXPECT_EQ(source.lookup, c.lookup);
    EXPECT_EQ(source.driver, c.driver);
    EXPECT_EQ(source.database, c.database);
  }
}

TEST_F(RegisteredSourceTest, ReadsWhatTheRegistrationWrote) {
  const std::filesystem::path file = Folder() / "data" / "cvddb.db";
  RegisterDataSource(SqliteDataSource("cvddb", file), Scope::User);
  RegisteredSource source = ReadRegisteredSource("cvddb");
  EXPECT_EQ(source.lookup, Lookup::Found);
  EXPECT_EQ(source.driver, kSqliteDriver);
  EXPECT_EQ(source.database, file.string());
}

// A removed data source is gone from the list of data sources too, not left listed without
// its section (which programs would then report as a broken entry).
TEST_F(RegisteredSourceTest, UnregisteringLeavesNoTrace) {
  RegisterDataSource(SqliteDataSource("gone", Folder() / "gone.db"), Scope::User);
  ASSERT_EQ(ReadRegisteredSource("gone").lookup, Lookup::Found);
  EXPECT_TRUE(UnregisterDataSource("gone", Scope::User));
  EXPECT_EQ(ReadRegisteredSource("gone").lookup, Lookup::NotListed);
  EXPECT_EQ(ReadRegisteredSource("shared").lookup, Lookup::Found);
}

// A section whose name differs only in case is the one unixODBC reads and writes for the name:
// another program's, which neither a registration nor a removal of the name touches, in
// either scope.
TEST(OtherSpellingTest, IsLeftAsItIs) {
  TempDir folder;
  constexpr char kOthers[] =
      "[ODBC Data Sources]\nCvdDb = SQLite3\n\n[CvdDb]\nDriver = SQLite3\nDatabase = /srv/x.db\n";
  std::ofstream(folder / "odbc.ini") << kOthers;
  std::ofstream(folder / "user.ini") << kOthers;
  ScopedEnv system("ODBCSYSINI", folder.path().string());
  ScopedEnv user("ODBCINI", (folder / "user.ini").string());
  for (Scope scope : {Scope::User, Scope::System}) {
    EXPECT_THROW(RegisterDataSource(SqliteDataSource("cvddb", folder / "mine.db"), scope),
                 DbError);
    EXPECT_FALSE(UnregisterDataSource("cvddb", scope));
  }
  EXPECT_EQ(cvd::testing::FileText(folder / "odbc.ini"), kOthers);
  EXPECT_EQ(cvd::testing::FileText(folder / "user.ini"), kOthers);
}

// Looking for a data source, or removing one, where there is no odbc.ini makes none (unixODBC
// makes the file it reads, and the user's it removes from).
TEST(MissingFilesTest, StayMissing) {
  TempDir folder;
  ScopedEnv system("ODBCSYSINI", folder.path().string());
  ScopedEnv user("ODBCINI", (folder / "user.ini").string());
  const auto found = FindDataSource("cvddb");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].file, folder / "user.ini");
  EXPECT_EQ(found[1].file, folder / "odbc.ini");
  for (Scope scope : {Scope::User, Scope::System}) EXPECT_TRUE(UnregisterDataSource("cvddb", scope));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace cvd::db::setup
