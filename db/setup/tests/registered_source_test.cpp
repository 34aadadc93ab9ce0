// Data sources read back from odbc.ini, with the user's file in front of the system's.
#include <gtest/gtest.h>

#include <fstream>

#include "db/setup/setup.h"
#include "testsupport/temp_dir.h"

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

}  // namespace
}  // namespace cvd::db::setup
