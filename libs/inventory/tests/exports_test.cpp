// The browsing exports of libcvdUtil.so as the consoles call them, on a network map.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "libs/inventory/cvd_util.h"
#include "libs/inventory/tests/office_map.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "ui/doubles/stub_opener.h"
#include "ui/launcher.h"

namespace {

namespace fs = std::filesystem;
using cvd::testing::ScopedEnv;
using cvd::testing::TempDir;

// Runs a case in a folder of its own (the library logs there) on the office network.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override { useMap(cvd::inventory::testing::kOfficeMap); }

  // The temporary stream is closed at the end of its statement, so the map is complete before the
  // library can read it. emplace restores the previous variable before it sets the new one, so a
  // case may change maps midway.
  void useMap(const std::string& text) {
    std::ofstream(dir_ / "site.map") << text;
    map_.emplace("CVD_NETWORK_MAP", (dir_ / "site.map").string());
  }

  TempDir dir_;
  // Destroyed before dir_, so the process has left the folder when it is removed.
  cvd::testing::ScopedCurrentPath cwd_{dir_.path()};
  std::optional<ScopedEnv> map_;
};

TEST(CvdUtilLibrary, ExportsItsFunctionsByPlainNamesOnly) {
  // RTLD_NOW resolves the library's functions at load, so a missing dependency fails here and not
  // in a later call.
  void* library = dlopen(CVDUTIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"cvdDomainEnumSystems",
                           "cvdReleaseMemory",
                           "cvdGetNextDomain",
                           "cvdGetNextSystem",
                           "cvdGetSystemShareList",
                           "cvdConnectSystem",
                           "cvdEnumTrustedDomains",
                           "cvdGetTrustedDomains",
                           "cvdGetNetAccessMode",
                           "cvdSetNetAccessMode",
                           "cvdCheckIfBelongsToSubnet",
                           "cvdGetMachineType",
                           "cvdGetMachineType2",
                           "cvdGetSystemIPAddress",
                           "cvdNetServerGetInfo",
                           "cvdFindSystemAndReturnDetails",
                           "cvdGetCurrentDomainName",
                           "cvdGetFileSize",
                           "cvdGetLogicalDrives",
                           "cvdIsDirectoryExists",
                           "cvdGoToWebSite",
                           "cvdInitDbConnection",
                           "cvdCloseDbConnection",
                           "cvdNetworkEnum",
                           "cvdAddDomain",
                           "cvdAddSubnet",
                           "cvdUpdateSystemDetailsInDB",
                           "cvdUpdateThisSystem",
                           "cvdPopulateManualGroups"}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  // This is the mangled C++ name of BelongsToSubnet. Finding it would mean that internal functions
  // leak out beside the plain C names.
  EXPECT_EQ(
      dlsym(library,
            "_ZN3cvd9inventory15BelongsToSubnetESt17basic_string_viewIcSt11char_traitsIcEES4_"),
      nullptr);
  dlclose(library);
}

// One list holds the domains, and each domain node leads to its computers. The cursors step
// through it and copy the names into the caller's buffers, while the head is kept for the release.
TEST_F(ExportsTest, TheDomainCursorsWalkEveryDomainWithItsComputers) {
  DomainNode* list = nullptr;
  ASSERT_EQ(cvdDomainEnumSystems(&list), kCvdTrue);
  std::vector<std::pair<std::string, std::vector<std::string>>> walked;
  char domainName[256], systemName[256];
  DomainEntry domain{domainName, nullptr};
  // The cursor is a copy because each step moves it; the release below needs the unmoved head.
  for (DomainNode* cursor = list; cvdGetNextDomain(&cursor, &domain);) {
    walked.emplace_back(domainName, std::vector<std::string>{});
    // The entry only points at systemName, so each step overwrites the name before, and the walk
    // stores its own copy.
    SystemEntry system{systemName};
    for (SystemNode* systems = domain.systems; cvdGetNextSystem(&systems, &system);)
      walked.back().second.push_back(systemName);
  }
  EXPECT_EQ(walked,
            (std::vector<std::pair<std::string, std::vector<std::string>>>{
                {"SALES", {"host1", "FILES"}}, {"LAB", {"OLDBOX", "GHOST"}}, {"EMPTY", {}}}));
  EXPECT_EQ(cvdReleaseMemory(list), kCvdTrue);

  // A null cursor is the end of a list, so an empty list needs no check of its own.
  DomainNode* none = nullptr;
  EXPECT_EQ(cvdGetNextDomain(&none, &domain), kCvdFalse);

  // Names are cut to 127 characters, which is shown with a computer name of 200 and a domain name
  // of 150.
  useMap("[computer " + std::string(200, 'C') + "]\ndomain = " + std::string(150, 'D') + "\n");
  ASSERT_EQ(cvdDomainEnumSystems(&list), kCvdTrue);
  EXPECT_EQ(std::string(list->name), std::string(127, 'D'));
  EXPECT_EQ(std::string(list->systems->name), std::string(127, 'C'));
  cvdReleaseMemory(list);

  useMap("[nonsense]\n");  // a map that cannot be read: no network to walk
  // The pointer still holds the released list. Clearing it first lets the check below show that a
  // failed call leaves it null.
  list = nullptr;
  EXPECT_EQ(cvdDomainEnumSystems(&list), kCvdFalse);
  EXPECT_EQ(list, nullptr);
}

// The same call starts, continues and ends the iteration, and the buffer tells it which: null
// starts a new enumeration. A caller that stops early would keep the buffer.
TEST_F(ExportsTest, TheShareIteratorGivesEachShareThenFreesItsBuffer) {
  char name[256], remark[256], path[256], password[256];
  ShareEntry share{name, 0, remark, 0, 0, 0, path, password, 0};
  void* buffer = nullptr;
  int count = 0, index = 0;
  std::vector<std::string> seen;
  // The server is given with leading backslashes here and without them further down; both forms
  // are taken.
  while (cvdGetSystemShareList(&buffer, &count, &index, "\\\\FILES", &share)) {
    seen.push_back(std::string(name) + "|" + std::to_string(share.type) + "|" + remark + "|" +
                   path + "|" + std::to_string(share.maxUses) + "|" +
                   std::to_string(share.currentUses));
    EXPECT_EQ(count, 2);
    // The index already points at the next share: 2 after the first and 3 after the second.
    EXPECT_EQ(index, int(seen.size()) + 1);
  }
  // The type 2147483649 is 2^31 + 1, which does not fit a signed 32-bit number, so the field has
  // to be read as unsigned.
  EXPECT_EQ(seen, (std::vector<std::string>{"Docs|0|Documents|/srv/docs|10|2",
                                            "Print Room|2147483649|Second floor||-1|0"}));
  // Null again, so the same variables can start the enumerations below.
  EXPECT_EQ(buffer, nullptr);

  for (const char* server : {"host1", "NOWHERE"}) {  // no shares; no such computer
    // Both cases give the same answer, so a caller cannot tell a computer without shares from one
    // that does not exist.
    EXPECT_EQ(cvdGetSystemShareList(&buffer, &count, &index, server, &share), kCvdFalse) << server;
    EXPECT_EQ(buffer, nullptr);
  }
}

// The list lives inside the library between calls, and the caller holds only a number as its
// cursor: 0 starts, and -1 means that nothing is left.
TEST_F(ExportsTest, ThePickerListIsRebuiltAndReadWithACursor) {
  char name[256] = "";
  int cursor = 0;
  EXPECT_EQ(cvdGetTrustedDomains(name, &cursor), kCvdFalse) << "nothing built yet";
  EXPECT_EQ(cursor, -1);

  ASSERT_EQ(cvdEnumTrustedDomains(), kCvdTrue);
  std::vector<std::pair<std::string, int>> read;
  cursor = 0;
  while (cvdGetTrustedDomains(name, &cursor)) read.emplace_back(name, cursor);
  // The cursor is recorded after each read and names the next entry. The last read still returns
  // true but already sets -1, so a caller must use the name before it looks at the cursor.
  EXPECT_EQ(read,
            (std::vector<std::pair<std::string, int>>{{"SALES", 1}, {"LAB", 2}, {"EMPTY", -1}}));
  EXPECT_EQ(cvdGetTrustedDomains(name, &cursor), kCvdFalse);

  EXPECT_EQ(cvdCloseDbConnection(), kCvdTrue);  // frees the list too
  // Back to 0, because the -1 left by the walk would give false even if the list were still there.
  cursor = 0;
  EXPECT_EQ(cvdGetTrustedDomains(name, &cursor), kCvdFalse);
}

// The name buffer is both input and output: a success replaces it with the computer's name, so an
// address turns into a name. A failure leaves both buffers as they were, which the text
// "unchanged" makes visible.
TEST_F(ExportsTest, NamesAndAddressesResolveBothWays) {
  struct Case {
    const char* asked;
    bool found;
    const char* name;
    const char* address;
  } cases[] = {
      {"host1", true, "HOST1", "192.0.2.10"},           {"192.0.2.20", true, "FILES", "192.0.2.20"},
      {"printer1", true, "PRINTER1", "192.0.2.50"},     {"ghost", false, "ghost", "unchanged"},
      {"192.0.2.99", false, "192.0.2.99", "unchanged"},
  };
  for (const auto& c : cases) {
    char name[256], address[64] = "unchanged";
    // The question is copied into an array because the export writes its answer over it.
    std::strcpy(name, c.asked);
    EXPECT_EQ(cvdGetSystemIPAddress(name, address), c.found ? kCvdTrue : kCvdFalse) << c.asked;
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(address, c.address);
  }
}

// Holds the buffers together with the record that points into them. A copy would still point at
// the buffers of the object it was made from, so the cases pass the address of the record itself.
struct Details {
  char name[256] = "";
  char systemName[512] = "";
  char description[256] = "";
  char address[64] = "";
  SystemDetails record{name, 1, 0, systemName, 0, 0, 0, description, address};

  explicit Details(const char* asked, int lookup = 1) {
    // The target has 256 bytes, so the name asked for must be shorter than that.
    std::strcpy(name, asked);
    record.Lookup = lookup;
  }
  // Joins the fields in the order name, system name, platform, version, type, description and
  // address, so that one string compares the whole record.
  std::string text() const {
    return std::string(name) + "|" + systemName + "|" + std::to_string(record.Platform) + "|" +
           std::to_string(record.MajorVersion) + "." + std::to_string(record.MinorVersion) + "|" +
           std::to_string(record.SystemType) + "|" + description + "|" + address;
  }
};

TEST_F(ExportsTest, AComputerIsAskedWhatItIs) {
  struct Case {
    const char* asked;
    bool answered;
    const char* details;
  } cases[] = {
      {"files", true, "FILES|FILES|500|5.0|12|File server|192.0.2.20"},  // 5.2 from its registry
      {"192.0.2.10", true, "host1|HOST1|500|5.1|10|Reception desk|192.0.2.10"},
      {"oldbox", true, "OLDBOX|OLDBOX|400|4.0|3||10.0.5.7"},  // 4.10 from its own registry
      {"ghost", false, "GHOST|GHOST|500|5.0|6||"},            // it answers but has no address
      {"NOWHERE", false, "NOWHERE||0|0.0|0||"},
  };
  for (const auto& c : cases) {
    Details details(c.asked);
    EXPECT_EQ(cvdNetServerGetInfo(&details.record), c.answered ? kCvdTrue : kCvdFalse) << c.asked;
    // The details are compared after a refusal too. "ghost" returns false but has most fields
    // filled in, so the return value decides and not the contents.
    EXPECT_EQ(details.text(), c.details);
  }

  // With Lookup 0 the call answers false and leaves the record as it was; even the name keeps its
  // small letters.
  Details notAsked("files", 0);
  EXPECT_EQ(cvdFindSystemAndReturnDetails(&notAsked.record), kCvdFalse);
  EXPECT_EQ(notAsked.text(), "files||0|0.0|0||");
  Details asked("files", 1);
  EXPECT_EQ(cvdFindSystemAndReturnDetails(&asked.record), kCvdTrue);
  EXPECT_EQ(asked.text(), "FILES|FILES|500|5.0|12|File server|192.0.2.20");

  int code = 0;
  // The version passed in is 4.0, but the answer is Windows 98: the computer's own registry, which
  // says 4.10, is consulted by name.
  EXPECT_EQ(cvdGetMachineType2(400, 4, 0, 1, &code, "OLDBOX"), kCvdTrue);
  EXPECT_EQ(code, kCvdOsWindows98);
}

TEST_F(ExportsTest, FilesAndFolders) {
  std::ofstream("data.bin", std::ios::binary) << std::string(1234, 'x');
  EXPECT_EQ(cvdGetFileSize("data.bin"), 1234);
  // A missing file gives 0, the same as an empty one.
  EXPECT_EQ(cvdGetFileSize("missing.bin"), 0);
  // True says that the path exists; a plain file is enough.
  EXPECT_EQ(cvdIsDirectoryExists("data.bin"), kCvdTrue);
  EXPECT_EQ(cvdIsDirectoryExists(dir_.path().c_str()), kCvdTrue);
  EXPECT_EQ(cvdIsDirectoryExists("\\\\FILES\\C$"), kCvdFalse);
  char drives[256];
  // Filled with a letter so that the zero bytes found below must come from the library.
  std::memset(drives, 'z', sizeof drives);
  // A machine may have no drives to report, and then there is nothing to check.
  if (cvdGetLogicalDrives(drives) == kCvdTrue) {
    EXPECT_EQ(drives[0], '/');
    std::size_t end = 0;
    while (drives[end] != '\0' || drives[end + 1] != '\0')
      ++end;  // the list ends with two zero bytes
    // end is the first of the two zero bytes, so end + 1 is the last byte of the list and has to
    // lie inside the buffer.
    EXPECT_LT(end + 1, sizeof drives);
  }
}

// The maker's site goes to the browser the registry names, and a share to the desktop's opener
// found along PATH. Each is waited for: true only when its program took the request on (ended
// with 0, or still ran when the wait ended), false when it was not there or ended with an error
// (xdg-open's 3: no program for the request).
TEST_F(ExportsTest, TheWebSiteAndAShareOpenOnlyWhenTheirProgramTakesThemOn) {
  // Gives the case a registry of its own in the test folder, so the browser set below does not
  // touch the one in use.
  ScopedEnv root("CVD_ROOT", (dir_ / "state").string());
  auto registry = cvd::reg::Registry::Open(dir_ / "state");
  cvd::reg::Key browserKey;
  ASSERT_EQ(
      registry.createKey(cvd::reg::Hive::LocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
                         cvd::reg::access::kAllAccess, browserKey),
      0);
  ShareTarget target{"Z:", "Docs", "\\\\FILES"};
  struct Case {
    const char* what;
    std::optional<int> exitCode;  // none: no such program
    int answer;
  } cases[] = {
      {"opened", 0, kCvdTrue},
      {"nothing to open it with", cvd::ui::kNoHandlerExit, kCvdFalse},
      {"not installed", std::nullopt, kCvdFalse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop and before the variables that use it, so each case starts with the
    // normal PATH and the folder outlives them.
    TempDir empty;
    std::optional<ScopedEnv> noOpener;
    std::optional<cvd::ui::testing::StubOpener> opener, browser;
    if (c.exitCode) {
      opener.emplace(*c.exitCode);
      browser.emplace(*c.exitCode, "cvd-browser");
    } else {
      // With PATH reduced to an empty folder, no desktop opener can be found.
      noOpener.emplace("PATH", empty.path().string());
    }
    // The stub's program lies beside the file where it records its arguments. Without a stub the
    // path leads into the empty folder, where no program exists.
    const fs::path browserProgram =
        browser ? browser->arguments().parent_path() / "cvd-browser" : empty / "cvd-browser";
    // The empty value name is the key's default value, which is where App Paths keeps the
    // program's path.
    ASSERT_EQ(browserKey.set("", cvd::reg::Value::String(browserProgram.string())), 0);

    EXPECT_EQ(cvdGoToWebSite(), c.answer);
    EXPECT_EQ(cvdConnectSystem(&target), c.answer);
    // The stubs record their arguments even when they end with an error, so this holds for the
    // refused request too; without stubs there is no file to read.
    if (c.exitCode) {
      EXPECT_EQ(cvd::testing::FileText(browser->arguments()), "http://www.halcyra.com/\n");
      // The server and the share are joined into one smb address: the leading backslashes are
      // gone, and the drive letter Z: does not take part.
      EXPECT_EQ(cvd::testing::FileText(opener->arguments()), "smb://FILES/Docs\n");
    }
  }
}

}  // namespace
