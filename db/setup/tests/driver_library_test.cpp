// Drivers' libraries found as the driver manager finds them: Debian's SQLite driver by its bare
// name (in the driver manager's folder of drivers), a library on the loader's search path, a
// path as written, and what is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "db/setup/setup.h"
#include "testsupport/temp_dir.h"

namespace cvd::db::setup {
namespace {

namespace fs = std::filesystem;

TEST(DriverLibraryTest, EachKeywordResolvesAsTheDriverManagerLoadsIt) {
  std::error_code error;
  const fs::path debian = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
  if (fs::exists(debian, error)) {
    fs::path sqlite = ResolveDriverLibrary("libsqlite3odbc.so");
    ASSERT_FALSE(sqlite.empty());
    EXPECT_EQ(sqlite.filename(), "libsqlite3odbc.so");
    EXPECT_EQ(fs::canonical(sqlite), fs::canonical(debian));
  }
  // On the loader's own search path (the driver manager's installer library is).
  fs::path loader = ResolveDriverLibrary("libodbcinst.so.2");
  ASSERT_FALSE(loader.empty());
  EXPECT_TRUE(loader.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(loader));

  cvd::testing::TempDir folder;
  const fs::path own = folder / "libown-1.2.so";
  std::ofstream(own) << "found, never loaded\n";
  EXPECT_EQ(ResolveDriverLibrary(own.string()), own);
  EXPECT_TRUE(ResolveDriverLibrary((folder / "libgone.so").string()).empty());
  EXPECT_TRUE(ResolveDriverLibrary("libnosuchdriver.so").empty());
  EXPECT_TRUE(ResolveDriverLibrary("").empty());
}

}  // namespace
}  // namespace cvd::db::setup
