// Versions of files the build did not make: from the file's name, else from dpkg's database
// (a small one of the test's own, and the machine's own for the SQLite ODBC driver).
#include <gtest/gtest.h>

#include <fstream>

#include "platform/fileversion/package_version.h"
#include "testsupport/temp_dir.h"

namespace cvd::fileversion {
namespace {

namespace fs = std::filesystem;

TEST(PackageVersionTest, VersionsInFileNames) {
  const struct {
    const char* name;
    std::optional<std::string> version;
  } cases[] = {
      {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc-0.9998.so", "0.9998"},
      {"libfoo.so.2.3.1", "2.3.1"},
      {"libmyodbc8a-8.0.33.so", "8.0.33"},
      {"libodbc.so.2", std::nullopt},  // a soname's major number alone
      {"psqlodbcw.so", std::nullopt},
      {"libsqlite3odbc.so", std::nullopt},
      {"lib-odbc-.so", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionInFileName(c.name), c.version) << c.name;
}

TEST(PackageVersionTest, TheInstalledPackageThatListsTheFile) {
  cvd::testing::TempDir dpkg;
  fs::create_directories(dpkg / "info");
  std::ofstream(dpkg / "info" / "odbc-postgresql:amd64.list")
      << "/.\n/usr\n/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n";
  std::ofstream(dpkg / "info" / "old-driver.list") << "/opt/old/libold.so\n";
  std::ofstream(dpkg / "info" / "plain.list") << "/opt/plain/libplain.so\n";
  std::ofstream(dpkg / "status")
      << "Package: odbc-postgresql\nStatus: install ok installed\nArchitecture: i386\n"
         "Version: 1:12.01.0000-1\n\n"
         "Package: odbc-postgresql\nStatus: install ok installed\nArchitecture: amd64\n"
         "Version: 1:13.02.0000-2+b1\n\n"
         "Package: old-driver\nStatus: deinstall ok config-files\nArchitecture: amd64\n"
         "Version: 2.0-1\n\n"
         "Package: plain\nStatus: install ok installed\nArchitecture: all\nVersion: 3.4\n";
  EXPECT_EQ(PackageVersion("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", dpkg.path()),
            "13.02.0000");
  EXPECT_EQ(PackageVersion("/opt/plain/libplain.so", dpkg.path()), "3.4");
  // Removed with its configuration kept: no longer installed.
  EXPECT_EQ(PackageVersion("/opt/old/libold.so", dpkg.path()), std::nullopt);
  EXPECT_EQ(PackageVersion("/opt/none/libnone.so", dpkg.path()), std::nullopt);
  EXPECT_EQ(PackageVersion("/opt/plain/libplain.so", dpkg / "missing"), std::nullopt);
}

// The machine's own SQLite ODBC driver: its file name and its package agree.
TEST(PackageVersionTest, TheSqliteDriverOfThisMachine) {
  const fs::path driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
  std::error_code error;
  if (!fs::exists(driver, error)) GTEST_SKIP() << "no SQLite ODBC driver at " << driver;
  auto fromPackage = PackageVersion(driver);
  ASSERT_TRUE(fromPackage);
  auto version = SystemFileVersion(driver);
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, *fromPackage);
  EXPECT_EQ(VersionInFileName(driver), std::nullopt);  // the link's own name has none
}

}  // namespace
}  // namespace cvd::fileversion
