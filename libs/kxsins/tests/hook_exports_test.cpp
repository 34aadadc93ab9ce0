/*
 * Loads the built libKxsIns.so and calls its mail, import, data source and path exports by name,
 * checking the return codes and the texts, rows or settings they leave behind. Tests that depend
 * on a companion library run a copy of libKxsIns.so in a temporary folder, with or without that
 * companion beside it, so both outcomes can be produced. Where registry or ODBC settings matter,
 * scoped environment variables point them at temporary folders before the library is loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/testing/db_test.h"
#include "libs/kxsins/kxsins_api.h"
#include "libs/kxsins/tests/library.h"
#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace cvd::kxsins {
namespace {

namespace fs = std::filesystem;

// libKxsIns.so copied into a folder of its own, with the libraries it calls beside it or not.
class InstalledLibrary {
 public:
  explicit InstalledLibrary(std::initializer_list<const char*> beside) {
    fs::copy_file(CVD_KXSINS_LIBRARY, folder_ / "libKxsIns.so");
    for (const char* library : beside)
      fs::copy_file(library, folder_ / fs::path(library).filename());
    // Loaded last, once the companions are in the folder, and from the copy's path, so that
    // "beside the library" means this folder and not the build output.
    library_.emplace(folder_ / "libKxsIns.so");
  }
  const testing::Library& library() const { return *library_; }

 private:
  // Declared before library_ so that destruction runs the other way round: the library is unloaded
  // before its folder object goes.
  cvd::testing::TempDir folder_;
  // Optional because Library has no default constructor and can only be opened after the
  // constructor body has copied the file.
  std::optional<testing::Library> library_;
};

// The default mail account comes through libcvdMail.so beside the library; without it, 0.
TEST(BridgeExportsTest, DefaultMailSettingsThroughTheMailLibraryBeside) {
  cvd::testing::TempDir root;
  cvd::testing::ScopedEnv state(reg::Registry::kRootVariable, root.path().string());
  auto registry = reg::Registry::Open(root.path());
  reg::Key key;
  ASSERT_EQ(
      registry.createKey(reg::Hive::CurrentUser, "Software\\Microsoft\\Internet Account Manager",
                         reg::access::kAllAccess, key),
      0);
  // The value names the account, and the subkey created next under Accounts must end in the same
  // text, here Work.
  key.set("Default Mail Account", reg::Value::String("Work"));
  ASSERT_EQ(registry.createKey(reg::Hive::CurrentUser,
                               "Software\\Microsoft\\Internet Account Manager\\Accounts\\Work",
                               reg::access::kAllAccess, key),
            0);
  key.set("SMTP Server", reg::Value::String("mail.example.org"));
  key.set("SMTP Email Address", reg::Value::String("ops@example.org"));

  // 255 bytes each is the smallest size the export's contract allows.
  char address[255] = "", server[255] = "";
  {
    // The inner scope unloads this copy before the one with the mail library is opened. The
    // registry already holds a complete account, so the 0 does not come from missing settings.
    InstalledLibrary alone({});
    auto* get = alone.library().get<decltype(::GetDefaultMailSettings)>("GetDefaultMailSettings");
    EXPECT_EQ(get(address, server), 0);
  }
  InstalledLibrary withMail({CVD_MAIL_LIBRARY});
  auto* get = withMail.library().get<decltype(::GetDefaultMailSettings)>("GetDefaultMailSettings");
  ASSERT_EQ(get(address, server), 1);
  EXPECT_STREQ(address, "ops@example.org");
  EXPECT_STREQ(server, "mail.example.org");
}

// The first category of the exchange library's sample file, as a default-category file.
void WriteDefaultCategories(const fs::path& folder) {
  std::ifstream in(std::string(EXIM_FIXTURES) + "/routers_printers.cvdcat");
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  const std::string marker = "[cvd - Category]";
  // The search resumes just past the first marker, so this is the offset of the second category.
  // With a single category it is npos, and substr then keeps the whole text.
  auto second = all.find(marker, all.find(marker) + marker.size());
  std::ofstream(folder / "kxwinstall.cvdcat") << all.substr(0, second);
}

class ImportExportsTest : public db::testing::DatabaseTest {};

// The default categories are imported through libcvdExIm.so beside the library; a second
// import finds the category present and still counts as done.
TEST_P(ImportExportsTest, ImportsTheDefaultCategoriesThroughTheExchangeLibrary) {
  cvd::testing::TempDir root, setup;
  cvd::testing::ScopedEnv state(reg::Registry::kRootVariable, root.path().string());
  WriteDefaultCategories(setup.path());
  InstalledLibrary installed({CVD_EXIM_LIBRARY});
  auto* import = installed.library().get<decltype(::cvdExImImportVB)>("cvdExImImportVB");

  ASSERT_EQ(import(setup.path().c_str()), 1);
  // One row, because the file was cut down to a single category.
  EXPECT_EQ(db().query("SELECT Category_Name FROM Category_Group_Master").size(), 1u);
  EXPECT_EQ(import(setup.path().c_str()), 1);
  EXPECT_EQ(import(root.path().c_str()), 0);  // no category file there
}

CVD_DB_TEST_ON_ALL_ENGINES(ImportExportsTest);

TEST(BridgeExportsTest, ImportWithoutTheExchangeLibraryIsZero) {
  cvd::testing::TempDir setup;
  // The category file is in place, so a missing file is not what makes the import return 0.
  WriteDefaultCategories(setup.path());
  InstalledLibrary alone({});
  auto* import = alone.library().get<decltype(::cvdExImImportVB)>("cvdExImImportVB");
  EXPECT_EQ(import(setup.path().c_str()), 0);
}

// QWCreateDsn registers the system data source cvddb on an absolute database file, as the
// ODBC installer lists it; a relative file is refused.
TEST(SetupExportsTest, CreatesTheSystemDataSource) {
  cvd::testing::TempDir odbc;
  // ODBCSYSINI also moves the place where unixODBC looks for its driver list, so the system's list
  // is copied along to keep the drivers known by name.
  fs::copy_file("/etc/odbcinst.ini", odbc / "odbcinst.ini");
  cvd::testing::ScopedEnv sysIni("ODBCSYSINI", odbc.path().string());
  cvd::testing::ScopedEnv userIni("ODBCINI", (odbc / "user.ini").string());
  testing::Library library(CVD_KXSINS_LIBRARY);
  auto* create = library.get<decltype(::QWCreateDsn)>("QWCreateDsn");
  EXPECT_EQ(create("cvddbv3.db"), 0);
  EXPECT_EQ(create(""), 0);
  // The test creates neither this folder nor the database file, and the space in the path has to
  // survive into the Database entry checked below.
  ASSERT_EQ(create((odbc / "db folder/cvddbv3.db").c_str()), 1);
  // A separate process reads the entry back, so the check rests on what was written to disk.
  auto listed = cvd::testing::RunProgram(
      "/usr/bin/odbcinst", {"-q", "-s", "-n", "cvddb"},
      {{"ODBCSYSINI", odbc.path().string()}, {"ODBCINI", (odbc / "user.ini").string()}});
  EXPECT_NE(listed.out.find("Database=" + (odbc / "db folder/cvddbv3.db").string()),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("Driver=SQLite3"), std::string::npos);
}

TEST(SetupExportsTest, ParentDirectory) {
  testing::Library library(CVD_KXSINS_LIBRARY);
  auto* parent = library.get<decltype(::GetParentDirectory)>("GetParentDirectory");
  // The cut is at the last slash: a trailing slash is all that goes, a text without one comes back
  // whole, and a slash in first place leaves an empty text. The long case has a 1100-byte parent,
  // cut to 1027 bytes plus the NUL, which fills the 1028 bytes promised by the caller.
  struct Case {
    std::string path, parent;
  } cases[] = {
      {"/opt/halcyra/Marlowen/trapsink.ini", "/opt/halcyra/Marlowen"},
      {"/opt/halcyra/", "/opt/halcyra"},
      {"trapsink.ini", "trapsink.ini"},
      {"/trapsink.ini", ""},
      {std::string(1100, 'a') + "/x", std::string(1027, 'a')},
  };
  for (const auto& c : cases) {
    // The initial text makes an empty result prove that the export wrote its NUL.
    char out[1100] = "untouched";
    EXPECT_EQ(parent(c.path.c_str(), out), 1);
    EXPECT_EQ(std::string(out), c.parent) << c.path;
  }
}

}  // namespace
}  // namespace cvd::kxsins
