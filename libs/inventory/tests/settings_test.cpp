// Registry settings of the library and the programs it starts.
#include <gtest/gtest.h>

#include "libs/inventory/launch.h"
#include "libs/inventory/settings.h"
#include "libs/inventory/tests/test_network.h"
#include "platform/text/string_printf.h"
#include "testsupport/temp_dir.h"

namespace cvd::inventory {
namespace {

using cvd::testing::TempDir;
using testing::RecordingLog;

// Each test gets a registry in a temporary folder of its own, which starts without the suite key,
// so a test creates just the keys it needs.
class SettingsTest : public ::testing::Test {
 protected:
  // Also used to open a key again that a test has already created. EXPECT is used because ASSERT
  // cannot return from a function with a result.
  reg::Key key(const char* path) {
    reg::Key key;
    EXPECT_EQ(registry_.createKey(reg::Hive::LocalMachine, path, reg::access::kAllAccess, key), 0);
    return key;
  }
  // Reads the registry directly and not through SuiteSettings, so that a test of the setter does
  // not depend on the getter.
  std::optional<std::uint32_t> storedMode() {
    reg::Key k;
    reg::Value value;
    if (registry_.openKey(reg::Hive::LocalMachine, kSuiteKey, reg::access::kRead, k) != 0 ||
        k.query(kNetAccessModeValue, value) != 0)
      return std::nullopt;
    return value.dword();
  }

  // The order of these members matters: the registry opens in the folder, and the settings refer
  // to the registry and the log. They are built from top to bottom and destroyed in reverse.
  TempDir dir_;
  reg::Registry registry_ = reg::Registry::Open(dir_.path(), "tester");
  RecordingLog log_;
  SuiteSettings settings_{registry_, log_};
};

TEST_F(SettingsTest, NetAccessModeReadsAsOneOrZero) {
  struct Case {
    const char* name;
    std::optional<reg::Value> stored;  // nullopt: the value is missing
    bool read;
    unsigned char mode;
  } cases[] = {
      {"zero", reg::Value::Dword(0), true, 0},
      {"one", reg::Value::Dword(1), true, 1},
      {"any other number", reg::Value::Dword(5), true, 1},
      {"missing", std::nullopt, false, 0},
      {"not a number", reg::Value::String("1"), false, 0},
  };
  unsigned char mode = 7;
  // Without the suite key the output keeps its 7. Once the key exists, a value that is missing or
  // of the wrong type also returns false but sets the mode to 0.
  EXPECT_FALSE(settings_.netAccessMode(mode)) << "no suite key";
  EXPECT_EQ(mode, 7);
  reg::Key suite = key(kSuiteKey);
  for (const auto& c : cases) {
    // Without this the "missing" case would still find the 5 stored by the case before it.
    suite.deleteValue(kNetAccessModeValue);
    if (c.stored) suite.set(kNetAccessModeValue, *c.stored);
    mode = 7;
    EXPECT_EQ(settings_.netAccessMode(mode), c.read) << c.name;
    EXPECT_EQ(mode, c.mode) << c.name;
  }
}

// Only the low byte counts, and any nonzero byte is stored as 1: 0x100 has low byte 0 and stores
// 0, while 0x1FF and -1 both have 0xFF and store 1.
TEST_F(SettingsTest, SettingTheModeStoresTheLowByteAsOneOrZeroAndLogsIt) {
  EXPECT_FALSE(settings_.setNetAccessMode(1)) << "no suite key: nothing is made";
  EXPECT_FALSE(storedMode());
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"Failed to change net access mode to: 1\n"});

  // The handle is dropped at once; the key itself stays in the registry.
  key(kSuiteKey);
  struct Case {
    int mode;
    std::uint32_t stored;
  } cases[] = {{1, 1}, {0, 0}, {0x100, 0}, {0x1FF, 1}, {-1, 1}, {2, 1}};
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_TRUE(settings_.setNetAccessMode(c.mode)) << c.mode;
    EXPECT_EQ(storedMode(), c.stored) << c.mode;
    // The message carries the stored number and not the requested one, so 0x1FF is logged as 1.
    EXPECT_EQ(log_.messages(), std::vector<std::string>{StringPrintf(
                                   "Net access mode changed to: %d\n", int(c.stored))});
  }
}

TEST_F(SettingsTest, CurrentDomainNameComesFromWinlogon) {
  std::string name;
  EXPECT_FALSE(settings_.currentDomainName(name));
  reg::Key winlogon = key(kWinlogonKey);
  // The key alone is not enough, the value has to exist as well.
  EXPECT_FALSE(settings_.currentDomainName(name));
  winlogon.set(kDefaultDomainValue, reg::Value::String("SALES"));
  ASSERT_TRUE(settings_.currentDomainName(name));
  EXPECT_EQ(name, "SALES");
  // A long domain name is cut to 127 characters and still counts as read, unlike the browser path
  // further down, which is refused when too long.
  winlogon.set(kDefaultDomainValue, reg::Value::String(std::string(300, 'D')));
  ASSERT_TRUE(settings_.currentDomainName(name));
  EXPECT_EQ(name, std::string(127, 'D'));
}

// Records each hand-off and answers with the result the case set; nothing is started.
class AnsweringLauncher : public ui::Launcher {
 public:
  // Returned for each hand-off until the test sets another.
  ui::HandOff answer{win32::kErrorSuccess, 0};
  std::vector<std::vector<std::string>> handedOff;
  std::vector<std::filesystem::path> folders;

  // Both open functions must learn how the program ended, so a start that nobody waits for fails
  // the test.
  long startDetached(const std::vector<std::string>& argv, const std::filesystem::path&,
                     pid_t*) override {
    ADD_FAILURE() << argv.at(0) << " started without being waited for";
    return win32::kErrorSuccess;
  }
  // Records before answering, so hand-offs that are answered with a failure are counted as well.
  ui::HandOff handOff(const std::vector<std::string>& argv,
                      const std::filesystem::path& workingDirectory, const ui::Pump&,
                      std::chrono::milliseconds) override {
    handedOff.push_back(argv);
    folders.push_back(workingDirectory);
    return answer;
  }
};

// How a hand-off ended, and whether the export reports success for it: a program still running
// when the wait ends has taken the request on.
struct HandOffCase {
  const char* what;
  ui::HandOff result;
  bool opened;
};
// Each result pairs the outcome of the start with the exit code. A missing exit code means still
// running after a successful start, and that nothing ran after a failed one.
const HandOffCase kHandOffCases[] = {
    {"ended with 0", {win32::kErrorSuccess, 0}, true},
    {"still running", {win32::kErrorSuccess, std::nullopt}, true},
    {"no program for the request", {win32::kErrorSuccess, ui::kNoHandlerExit}, false},
    {"its program failed", {win32::kErrorSuccess, 4}, false},
    {"not installed", {win32::kErrorFileNotFound, std::nullopt}, false},
};

TEST_F(SettingsTest, TheWebSiteOpensInTheBrowserTheRegistryNames) {
  AnsweringLauncher launcher;
  EXPECT_FALSE(OpenWebSite(launcher, settings_)) << "no browser registered";
  EXPECT_TRUE(launcher.handedOff.empty());

  // The path contains a space and must arrive as a single argument, without splitting or quotes.
  key(kBrowserKey).set("", reg::Value::String("/usr/bin/my browser"));
  EXPECT_TRUE(OpenWebSite(launcher, settings_));
  // Takes the place of kDefaultWebSite from the next call on, as the setting is read again each
  // time.
  key(kSuiteKey).set(kWebSiteValue, reg::Value::String("https://support.example/"));
  EXPECT_TRUE(OpenWebSite(launcher, settings_));
  // Compared before the loop below, which adds further hand-offs to the record.
  EXPECT_EQ(launcher.handedOff, (std::vector<std::vector<std::string>>{
                                    {"/usr/bin/my browser", kDefaultWebSite},
                                    {"/usr/bin/my browser", "https://support.example/"}}));
  for (const HandOffCase& c : kHandOffCases) {
    SCOPED_TRACE(c.what);
    launcher.answer = c.result;
    EXPECT_EQ(OpenWebSite(launcher, settings_), c.opened);
  }

  key(kBrowserKey).set("", reg::Value::String(std::string(600, 'b')));
  // The loop leaves the "not installed" answer behind, which would make the call fail by itself
  // and hide whether the path was refused.
  launcher.answer = {};
  EXPECT_FALSE(OpenWebSite(launcher, settings_)) << "a path over 511 bytes is not read";
}

// Leading backslashes are dropped from the computer name and its case is kept. Characters with a
// meaning in an address are escaped, so a name stays one part of it: "../etc?x#y" becomes
// "..%2Fetc%3Fx%23y", while '.' and '$' remain as they are.
TEST(OpenShare, HandsTheSharesAddressToTheDesktopsOpenerFromTheRootFolder) {
  AnsweringLauncher launcher;
  EXPECT_TRUE(OpenShare(launcher, "FILES", "Docs"));
  EXPECT_TRUE(OpenShare(launcher, "\\\\FILES", "Print Room"));
  EXPECT_TRUE(OpenShare(launcher, "files", "../etc?x#y"));
  EXPECT_TRUE(OpenShare(launcher, "evil/host", "C$"));
  EXPECT_EQ(launcher.handedOff, (std::vector<std::vector<std::string>>{
                                    {"xdg-open", "smb://FILES/Docs"},
                                    {"xdg-open", "smb://FILES/Print%20Room"},
                                    {"xdg-open", "smb://files/..%2Fetc%3Fx%23y"},
                                    {"xdg-open", "smb://evil%2Fhost/C$"},
                                }));
  EXPECT_EQ(launcher.folders.front(), "/");

  EXPECT_FALSE(OpenShare(launcher, nullptr, "Docs"));
  // Nothing is left of this name once its backslashes are dropped, so it is refused like a null
  // one.
  EXPECT_FALSE(OpenShare(launcher, "\\\\", "Docs"));
  EXPECT_FALSE(OpenShare(launcher, "FILES", nullptr));
  // Still the four from above: bad names are refused before the launcher is called.
  EXPECT_EQ(launcher.handedOff.size(), 4u);
  for (const HandOffCase& c : kHandOffCases) {
    SCOPED_TRACE(c.what);
    launcher.answer = c.result;
    EXPECT_EQ(OpenShare(launcher, "FILES", "Docs"), c.opened);
  }
}

}  // namespace
}  // namespace cvd::inventory
