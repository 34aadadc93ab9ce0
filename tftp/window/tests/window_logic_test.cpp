// The TFTP window's logic without a screen: the command line, the settings it leads to and
// saves, the log, the Status rows and the Options page's layout.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"
#include "tftp/window/command_line.h"
#include "tftp/window/options_layout.h"
#include "tftp/window/tftp_settings.h"
#include "tftp/window/tftp_window_logic.h"
#include "ui/doubles/manual_clock.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::tftp {
namespace {

using ui::testing::ManualClock;
using ui::testing::ScriptedPrompt;
using ui::testing::TempRegistry;

// Checks the window's logic as plain objects, with a manual clock, a scripted prompt and a
// temporary registry around it. One path leads from parameters through CTftpCommandLineInfo and
// LoadSettings to a TftpSettings, which TftpWindowLogic changes and SaveSettings writes back.
// Another feeds server events through serverEvents into the session rows and the log, with RunNow
// carrying out each task on the spot. Log lines, progress arithmetic and the Options layout are
// compared with fixed numbers. The constant is the folder LoadSettings uses where neither command
// line nor registry names one.
constexpr const char* kDefault = "/home/op/Desktop";

struct CommandLineCase {
  std::vector<std::string> params;
  std::string incoming, outgoing, log;
  // Kept apart from the value, because 0 stands both for a missing flag and for a flag without a
  // value.
  bool overwriteGiven;
  int overwrite;
};

TEST(CommandLineTest, FlagsNameFoldersAndTheOverwriteValue) {
  // While a folder is awaited, a text that starts with a slash and is no known flag is taken as
  // the path, as "/srv/up" is after "/in". One that starts with a dash, such as "-verbose", is
  // skipped and the wait goes on.
  const std::vector<CommandLineCase> cases = {
      {{}, "", "", "", false, 0},
      {{"/in", "/srv/up", "-out", "/srv/down", "/over", "0"}, "/srv/up", "/srv/down", "", true, 0},
      {{"/in", "D:\\up", "-out", "D:\\down", "/over", "0"}, "D:\\up", "D:\\down", "", true, 0},
      // "over" alone turns overwriting off.
      {{"/over"}, "", "", "", true, 0},
      // The last "0" or "1" after "over" wins; other texts are ignored.
      {{"-over", "1", "yes", "0", "1", "2"}, "", "", "", true, 1},
      // A "1" before "over" is no overwrite value.
      {{"1", "/over"}, "", "", "", true, 0},
      // Flag names compare with case.
      {{"/IN", "/x"}, "", "", "", false, 0},
      {{"-IN", "/x"}, "", "", "", false, 0},
      // A later folder flag before the value takes the earlier one's place.
      {{"/in", "/log", "/x"}, "", "", "/x", false, 0},
      // Unknown flags leave a waiting folder waiting.
      {{"-in", "-verbose", "/a b"}, "/a b", "", "", false, 0},
      // A value taken as a folder is no overwrite value.
      {{"/over", "-log", "1"}, "", "", "1", true, 0},
      {{"/in"}, "", "", "", false, 0},
  };
  for (const auto& c : cases) {
    CTftpCommandLineInfo info;
    info.ParseCommandLine(c.params);
    std::string shown;
    for (const auto& p : c.params) shown += p + " ";
    // Puts the parameters into the failure text, since all the cases share the same five
    // comparisons.
    SCOPED_TRACE(shown);
    EXPECT_EQ(info.incoming, c.incoming);
    EXPECT_EQ(info.outgoing, c.outgoing);
    EXPECT_EQ(info.log, c.log);
    EXPECT_EQ(info.overwriteGiven, c.overwriteGiven);
    EXPECT_EQ(info.overwrite, c.overwrite);
  }
}

TftpSettings Load(const TempRegistry& registry, std::vector<std::string> params) {
  // Goes through the real parser, so an empty list stands for a start without arguments and the
  // tests cover parsing and loading together.
  CTftpCommandLineInfo info;
  info.ParseCommandLine(params);
  return LoadSettings(registry.registry(), info, kDefault);
}

void Store(const TempRegistry& registry, const char* name, const reg::Value& value) {
  reg::Key key;
  // A failed ASSERT leaves only this helper, not the test that called it, and it can be used here
  // only because the function returns void.
  ASSERT_EQ(
      registry.registry().createKey(reg::Hive::CurrentUser, kSettingsKey, reg::access::kWrite, key),
      0);
  ASSERT_EQ(key.set(name, value), 0);
}

std::optional<reg::Value> Stored(const TempRegistry& registry, const char* name) {
  reg::Key key;
  reg::Value value;
  // The query runs only once the key is open. A missing key and a missing value both give nullopt,
  // so a test can tell "never written" from a stored 0.
  if (registry.registry().openKey(reg::Hive::CurrentUser, kSettingsKey, reg::access::kRead, key) !=
          0 ||
      key.query(name, value) != 0)
    return std::nullopt;
  return value;
}

TEST(SettingsTest, FirstStartGivesTheDefaultsAndBothBoxesChecked) {
  TempRegistry registry;
  TftpSettings settings = Load(registry, {});
  EXPECT_EQ(settings, (TftpSettings{kDefault, kDefault, kDefault, 1, true}));
  ManualClock clock;
  ScriptedPrompt prompt;
  TftpWindowLogic logic(settings, prompt, clock);
  EXPECT_EQ(logic.overwriteChecked(), std::optional<bool>(true));
}

TEST(SettingsTest, TheCommandLineWinsAndIsSavedAtExit) {
  TempRegistry registry;
  Store(registry, "inpath", reg::Value::String("/stored/in"));
  Store(registry, "logpath", reg::Value::String("/stored/log"));
  Store(registry, "overwriteincoming", reg::Value::Dword(1));
  // Each field comes from a different mix: both folders from the command line, one of them over a
  // stored value, the log folder from the registry, and the overwrite value 0 over a stored 1.
  TftpSettings settings = Load(registry, {"/in", "/srv/up", "-out", "/srv/down", "/over", "0"});
  EXPECT_EQ(settings, (TftpSettings{"/srv/up", "/srv/down", "/stored/log", 0, true}));

  SaveSettings(registry.registry(), settings);
  EXPECT_EQ(Stored(registry, "inpath"), reg::Value::String("/srv/up"));
  EXPECT_EQ(Stored(registry, "outpath"), reg::Value::String("/srv/down"));
  EXPECT_EQ(Stored(registry, "logpath"), reg::Value::String("/stored/log"));
  EXPECT_EQ(Stored(registry, "overwriteincoming"), reg::Value::Dword(0));
  // The next start without a command line finds them.
  EXPECT_EQ(Load(registry, {}), settings);
}

TEST(SettingsTest, ThePortIsKeptWithTheFolders) {
  TempRegistry registry;
  EXPECT_EQ(Load(registry, {}).port, 69u);
  // The nearest values on either side of the valid range: 0, and 65536, the first number that no
  // longer fits 16 bits.
  for (std::uint32_t stored : {0u, 65536u}) {  // no port: the TFTP port
    Store(registry, "port", reg::Value::Dword(stored));
    EXPECT_EQ(Load(registry, {}).port, 69u) << stored;
  }
  TftpSettings settings = Load(registry, {});
  settings.port = 6969;
  SaveSettings(registry.registry(), settings);
  EXPECT_EQ(Stored(registry, "port"), reg::Value::Dword(6969));
  EXPECT_EQ(Load(registry, {}).port, 6969u);
}

TEST(SettingsTest, APortIsADecimalNumberFrom1To65535) {
  // Digits only, read as decimal: "0069" is 69 and not octal, while signs, blanks and "0x" are
  // refused. The last text is larger than 64 bits can hold and must be refused, not wrapped round
  // to some valid port.
  const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> cases = {
      {"69", 69},
      {"1", 1},
      {"65535", 65535},
      {"0069", 69},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+69", std::nullopt},
      {" 69", std::nullopt},
      {"6 9", std::nullopt},
      {"0x45", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, port] : cases) EXPECT_EQ(ParsePort(text), port) << "'" << text << "'";
}

TEST(SettingsTest, WithSaveOnExitClearedTheRegistryStaysAsItWas) {
  TempRegistry registry;
  Store(registry, "inpath", reg::Value::String("/stored/in"));
  ManualClock clock;
  ScriptedPrompt prompt;
  TftpWindowLogic logic(Load(registry, {"/in", "/cmd/in", "/over"}), prompt, clock);
  // The settings in memory now differ from the registry in folder and overwrite value, so a save
  // that went ahead would show in both checks below. SaveSettings finds the cleared flag in the
  // settings it is given.
  logic.setSaveOnExit(false);
  SaveSettings(registry.registry(), logic.settings());
  EXPECT_EQ(Stored(registry, "inpath"), reg::Value::String("/stored/in"));
  EXPECT_EQ(Stored(registry, "overwriteincoming"), std::nullopt);
}

TEST(SettingsTest, AnOverwriteValueOtherThanZeroOrOneIsKeptAndLeavesTheBoxAlone) {
  TempRegistry registry;
  Store(registry, "overwriteincoming", reg::Value::Dword(5));
  ManualClock clock;
  ScriptedPrompt prompt;
  TftpWindowLogic logic(Load(registry, {}), prompt, clock);
  // nullopt means that the stored 5 says nothing about the box. The number itself still reaches
  // the server's settings unchanged, until a click replaces it with 1 or 0.
  EXPECT_EQ(logic.overwriteChecked(), std::nullopt);
  EXPECT_EQ(logic.serverSettings().overwriteincoming, 5);
  // Two clicks bring box and setting to checked and back.
  logic.setOverwrite(true);
  EXPECT_EQ(logic.serverSettings().overwriteincoming, 1);
  logic.setOverwrite(false);
  EXPECT_EQ(logic.serverSettings().overwriteincoming, 0);
}

TEST(SettingsTest, BrowseChangesAFolderAtOnceAndCancelChangesNothing) {
  ManualClock clock;
  ScriptedPrompt prompt;
  TftpWindowLogic logic({"/a", "/b", "/c", 1, true}, prompt, clock);
  int changes = 0;
  // Only the third callback, the one told of changed settings, is set; the others are left empty,
  // which the logic has to put up with.
  logic.setView({{}, {}, [&] { ++changes; }, {}});
  // No folder stands for a cancelled dialog. It must not count as a change either, so the two
  // calls together give a count of 1.
  logic.setFolder(FolderSetting::Outgoing, std::nullopt);
  logic.setFolder(FolderSetting::Incoming, "/new/in");
  EXPECT_EQ(logic.serverSettings().inpath, "/new/in");
  EXPECT_EQ(logic.serverSettings().outpath, "/b");
  EXPECT_EQ(changes, 1);
  EXPECT_STREQ(BrowsePrompt(FolderSetting::Log), "Select path for log file (zarntftp.log):");
}

class ScopedTimeZone {
 public:
  // The member sets TZ before the body runs, so tzset makes the C library read the new zone.
  // Without it, conversions could go on using the zone read earlier.
  explicit ScopedTimeZone(const char* zone) : zone_("TZ", zone) { tzset(); }
  ~ScopedTimeZone() { tzset(); }

 private:
  cvd::testing::ScopedEnv zone_;
};

// Gives the moment at which a local clock shows these values. It depends on the zone in force, so
// a ScopedTimeZone has to exist before the call.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0: March 2004 becomes 104 and 2.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // A negative value leaves it to mktime to find out whether summer time applies on that date; 0
  // would claim that it does not.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

TEST(TftpLogTest, LinesAreStampedShownNewestFirstAndAppendedToTheFile) {
  ScopedTimeZone zone("Europe/Berlin");
  cvd::testing::TempDir folder;
  const auto file = folder / kLogFileName;
  // Written and closed before the log is used, to show that the log adds to an existing file and
  // does not start it afresh.
  std::ofstream(file) << "an earlier run\n";
  TftpLog log([&] { return folder.path().string(); });
  // Long enough to show that a line is neither cut nor wrapped, on the screen or in the file.
  const std::string longText(3000, 'x');
  EXPECT_EQ(log.WriteLogLine("first", LocalTime(2004, 3, 5, 14, 7, 9)),
            "[05-Mar-2004 14:07:09] first");
  log.WriteLogLine(longText, LocalTime(2004, 12, 31, 23, 59, 59));
  EXPECT_EQ(log.lines().front(), "[31-Dec-2004 23:59:59] " + longText);
  EXPECT_EQ(log.lines().back(), "[05-Mar-2004 14:07:09] first");
  // The file runs oldest first, the reverse of lines(), because each new line is added at its end.
  EXPECT_EQ(cvd::testing::FileText(file),
            "an earlier run\n[05-Mar-2004 14:07:09] first\n"
            "[31-Dec-2004 23:59:59] " +
                longText + "\n");
}

TEST(TftpLogTest, ALogFolderThatCannotBeWrittenStillShowsTheLine) {
  cvd::testing::TempDir folder;
  TftpLog log([&] { return (folder / "missing").string(); });
  // Stamped with the present time, so only the part from the closing bracket on can be compared.
  EXPECT_NE(log.WriteLogLine("shown only", std::time(nullptr)).find("] shown only"),
            std::string::npos);
  EXPECT_EQ(log.lines().size(), 1u);
  // The log must not create the folder it was pointed to; the line is kept in memory alone.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(SessionProgressTest, PercentAndFilledPartTruncate) {
  struct Case {
    SessionProgress bar;
    int width;
    std::string text;
    int filled;
  };
  // Low end, high end, position and visibility. {10, 20, 15} is 5 of 10 steps, so 50% and 50 of
  // 100 pixels; 1 of 3 fills 66 of 200, not 67. One byte short of the end stays at 99% and 199
  // pixels. An empty range gives 0 and no division by zero.
  const std::vector<Case> cases = {
      {{0, 100, 0, true}, 200, "0%", 0},    {{0, 100, 50, true}, 200, "50%", 100},
      {{0, 3, 1, true}, 200, "33%", 66},    {{0, 100, 100, true}, 199, "100%", 199},
      {{0, 0, 0, true}, 200, "0%", 0},      {{0, 8388608, 8388607, true}, 200, "99%", 199},
      {{10, 20, 15, true}, 100, "50%", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.bar.text(), c.text);
    EXPECT_EQ(c.bar.filledWidth(c.width), c.filled);
  }
}

SessionSlot Slot(const char* address, const char* file, std::int64_t size) {
  SessionSlot slot;
  slot.peer.sin_family = AF_INET;
  inet_pton(AF_INET, address, &slot.peer.sin_addr);
  // snprintf cuts a name that is too long for the slot and still ends it with a zero.
  std::snprintf(slot.fileName, sizeof slot.fileName, "%s", file);
  slot.transferSize = size;
  slot.blockSize = 1468;
  slot.timeout = 5;
  slot.state = kSlotActive;
  return slot;
}

// Runs the server's events at once, as if the window's thread took them immediately.
void RunNow(std::function<void()> task) { task(); }

TEST(WindowLogicTest, ServerEventsBecomeRowsWithTheirBars) {
  ManualClock clock;
  ScriptedPrompt prompt;
  TftpWindowLogic logic({"/in", "/out", "/nowhere", 1, true}, prompt, clock);
  std::vector<int> changed;
  logic.setView({[&](int row) { changed.push_back(row); }, {}, {}, {}});
  ServerEvents events = logic.serverEvents(RunNow);

  events.sessionStarted(3, Slot("10.1.2.3", "fw.bin", 1000), kImageSending);
  // A reference, not a copy: it is read again after later events, so the logic has to update the
  // row in place.
  const SessionRow& read = logic.rows().row(3);
  EXPECT_EQ(read.image, kImageSending);
  // While the bar is shown, the Status text is a single blank, not an empty string.
  EXPECT_EQ(read.texts, (std::array<std::string, kColumnCount>{"10.1.2.3", "fw.bin", "1000", "1468",
                                                               "5", " "}));
  EXPECT_TRUE(read.progress.visible);
  events.advanceProgress(3, 250);
  // Each call adds to the position instead of setting it: 250 + 250 of 1000 gives 50%. An absolute
  // position would leave the bar at 25%.
  events.advanceProgress(3, 250);
  EXPECT_EQ(read.progress.text(), "50%");

  // A write without a size shows its byte count, not a bar.
  events.sessionStarted(4, Slot("10.1.2.4", "up.cfg", 0), kImageReceiving);
  EXPECT_FALSE(logic.rows().row(4).progress.visible);
  events.statusText(4, "10240 bytes");
  EXPECT_EQ(logic.rows().row(4).texts[kColumnStatus], "10240 bytes");

  events.sessionEnded(3);
  EXPECT_EQ(read.image, kImageIdle);
  EXPECT_FALSE(read.progress.visible);
  EXPECT_EQ(read.texts[kColumnFilename], " ");
  // One call per event, in the order of the events: start and two advances of row 3, start and
  // text of row 4, end of row 3.
  EXPECT_EQ(changed, (std::vector<int>{3, 3, 3, 4, 4, 3}));
}

TEST(WindowLogicTest, AServerMessageIsShownOnceWhileItsBoxIsOpen) {
  ManualClock clock;
  // Declared empty first, because prompt and logic need each other: the prompt reaches the events
  // through a pointer, and the logic that supplies them is built on the prompt.
  ServerEvents events;
  // A second empty datagram arrives while the first one's box is open: it is logged instead.
  struct Reentering : ui::Prompt {
    ServerEvents* events;
    int shown = 0;
    ui::Answer show(const ui::Message& message) override {
      ++shown;
      EXPECT_EQ(message, (ui::Message{"Server Error", "Remote end closed connection.",
                                      ui::Icon::Information, ui::Buttons::Ok}));
      // Runs while the outer notice is still waiting for its answer. If this one opened a box too,
      // show would call itself without end.
      events->notice("Server Error", "Remote end closed connection.");
      return ui::Answer::Ok;
    }
    std::optional<std::string> input(const ui::InputRequest&) override { return {}; }
  } reentering;
  reentering.events = &events;
  TftpWindowLogic nested({"/in", "/out", "/nowhere", 1, true}, reentering, clock);
  // Fills the object the prompt already points to; this must happen before the first notice.
  events = nested.serverEvents(RunNow);
  events.notice("Server Error", "Remote end closed connection.");
  EXPECT_EQ(reentering.shown, 1);
  // One line only: the message that was shown is not logged, the one that arrived meanwhile is, as
  // title and text joined by a colon.
  ASSERT_EQ(nested.log().lines().size(), 1u);
  EXPECT_NE(nested.log().lines().front().find("] Server Error: Remote end closed connection."),
            std::string::npos);
}

TEST(WindowLogicTest, TheServerCommandNamesWhatItWillDo) {
  EXPECT_STREQ(TftpWindowLogic::toggleServerText(true), "StopServer\tCtrl+S");
  EXPECT_STREQ(TftpWindowLogic::toggleServerText(false), "StartServer\tCtrl+S");
}

TEST(OptionsLayoutTest, RowsFollowThePageSize) {
  // The widths of the three labels, the label height, the widths of the two check boxes, their
  // height, and the width of the port label.
  const OptionsTextSizes texts{{80, 82, 78}, 13, 120, 130, 17, 30};
  // Across, each part starts 3 pixels after the one before: 5 + 80 + 3 puts the first field at 88,
  // and 88 + 430 + 3 its button at 521. A wider label therefore moves its own row only.
  const OptionsGeometry geometry = LayOutOptions(645, 220, texts);
  // Fields take two thirds of the width (645 - 215 = 430).
  EXPECT_EQ(geometry.rows[0], (OptionsRow{{5, 13, 80, 13}, {88, 10, 430, 21}, {521, 10, 60, 21}}));
  EXPECT_EQ(geometry.overwrite, (Box{88, 33, 120, 17}));
  EXPECT_EQ(geometry.rows[1], (OptionsRow{{5, 63, 82, 13}, {90, 60, 430, 21}, {523, 60, 60, 21}}));
  EXPECT_EQ(geometry.rows[2],
            (OptionsRow{{15, 108, 78, 13}, {96, 105, 430, 21}, {529, 105, 60, 21}}));
  // The port below the log row, clear of "Save settings on exit".
  EXPECT_EQ(geometry.portLabel, (Box{15, 143, 30, 13}));
  EXPECT_EQ(geometry.portField, (Box{48, 140, 60, 21}));
  // Placed from the bottom of the page: 198 + 17 is 215, 5 pixels above the page height of 220.
  EXPECT_EQ(geometry.saveOnExit, (Box{15, 198, 130, 17}));
  // The field width follows the page width alone: 300 less a third is 200, although this page is
  // taller.
  EXPECT_EQ(LayOutOptions(300, 400, texts).rows[0].field.width, 200);
}

}  // namespace
}  // namespace cvd::tftp
