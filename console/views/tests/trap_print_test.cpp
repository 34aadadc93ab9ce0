// The print file byte for byte against golden files (no rows, one row, two rows of which one
// annotated); a row whose texts hold apostrophes, letters beyond ASCII and a 255-byte
// description shows and prints whole; the viewer is started from an argument vector, and a
// viewer that is not there is named in a warning.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "console/views/tests/trap_list_fixture.h"
#include "console/views/trap_list_logic.h"
#include "console/views/trap_print.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/manual_clock.h"
#include "ui/doubles/recording_launcher.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/stub_opener.h"

namespace cvd::console {
namespace {

using testing::kEnterprise;
using testing::RecordingBusy;
using testing::StoredTrap;

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TrapPrintTest : public testing::TrapListDbTest {
 protected:
  void SetUp() override {
    TrapListDbTest::SetUp();
    if (IsSkipped()) return;
    context_.gInstallPath = folder_.path().string();
    defineTrap(kEnterprise, 15, "coreLinkDown", "ciscoCore", "A core link went down.");
    defineTrap(kEnterprise, 13, "fanDegraded", "ciscoCore", "A fan runs below its speed.");
  }
  TrapListLogic opened() {
    TrapListLogic logic(TrapListSeams{db(), loadedCaches(), context_, prompt_, busy_, log_,
                                      [] { return 1000; }, [] { return 0; }},
                        TrapListMode::Live);
    logic.Reset(context_.gMaxViewTraps);
    logic.setLoaded();
    return logic;
  }
  PrintSeams seams(ui::Launcher& launcher, std::string viewer = "textviewer") {
    return {loadedCaches(), context_, prompt_, busy_, clock_, launcher, std::move(viewer)};
  }
  std::filesystem::path printFile() const { return folder_ / "WindowPrint.txt"; }

  cvd::testing::TempDir folder_;
  ConsoleContext context_;
  ui::testing::ScriptedPrompt prompt_;
  RecordingBusy busy_;
  DebugLog log_{false};
  ui::testing::ManualClock clock_;  // 2026-01-01 00:00:00 UTC
  ui::testing::RecordingLauncher launcher_;
};

TEST_P(TrapPrintTest, GoldenFilesForNoneOneAndTwoRows) {
  context_.gTimeZoneBias = -3600;  // an hour east of UTC
  struct Case {
    const char* golden;
    int rows;
  } cases[] = {{"print_no_rows.txt", 0}, {"print_one_row.txt", 1}, {"print_two_rows.txt", 2}};
  for (const Case& c : cases) {
    db().execute("DELETE FROM EventTrap");
    if (c.rows >= 1)
      store(StoredTrap("10.0.0.1", 100).specific(15).description("ifIndex=3 ifDescr=eth0"));
    if (c.rows >= 2)
      store(StoredTrap("10.0.0.2", 160)
                .specific(13)
                .generic(6)
                .description("fan=2")
                .notes("Replaced on Monday."));
    TrapListLogic window = opened();
    ASSERT_EQ(window.rows().size(), static_cast<std::size_t>(c.rows));
    if (c.rows == 2) {
      EXPECT_EQ(window.rows()[1].icon, 4 + kAnnotatedIcon) << "annotated Major";
    }
    Printable("All Traps ", window.rows(), seams(launcher_));
    std::string expected = ReadFile(std::filesystem::path(CVD_GOLDEN_DIR) / c.golden);
    ASSERT_FALSE(expected.empty()) << c.golden;
    EXPECT_EQ(ReadFile(printFile()), expected) << c.golden;
  }
  ASSERT_EQ(launcher_.launches().size(), 3u);
  EXPECT_EQ(launcher_.launches()[0].argv,
            (std::vector<std::string>{"textviewer", printFile().string()}));
  EXPECT_EQ(busy_.shown.front(), "Generating...");
  EXPECT_EQ(busy_.shown.back(), "(free)");
}

TEST_P(TrapPrintTest, OddTextsShowAndPrintWhole) {
  addSystem("O'Brien's Übergang", "10.0.0.5");
  // 255 bytes: apostrophes and two-byte letters, the last one ending on byte 255.
  std::string description = "it's Ärger: ";  // 13 bytes
  for (int i = 0; i < 80; ++i) description += "é'";
  description += "ü";
  ASSERT_EQ(description.size(), 255u);
  std::string notes = "Don't reboot — ask Zoë first";
  store(StoredTrap("10.0.0.5", 100)
            .specific(15)
            .description(description)
            .extended(" 'tail' ÿ")
            .notes(notes));
  TrapListLogic window = opened();
  ASSERT_EQ(window.rows().size(), 1u);
  const TrapRow& row = window.rows()[0];
  EXPECT_EQ(row.SourceName, "O'Brien's Übergang");
  EXPECT_EQ(row.VarBinds, description + " 'tail' ÿ");
  EXPECT_EQ(row.TrapNotes, notes);

  Printable("Traps On 'O'Brien's Übergang' ", window.rows(), seams(launcher_));
  std::string text = ReadFile(printFile());
  EXPECT_NE(text.find("Kestrion - Traps On 'O'Brien's Übergang' \r\n"), std::string::npos);
  EXPECT_NE(text.find("Source:\t\t\tO'Brien's Übergang\r\n"), std::string::npos);
  EXPECT_NE(text.find("Variable Binds:\t\t" + description + " 'tail' ÿ\r\n"), std::string::npos);
  EXPECT_NE(text.find("User Notes:\t\t" + notes + "\r\n"), std::string::npos);
}

// A viewer that cannot start, or the desktop's opener that finds no text editor (the real
// launcher, a stand-in opener that ends as xdg-open does there), is named in a warning with
// why, and what to install; the file stays for another editor.
TEST_P(TrapPrintTest, AViewerThatCannotOpenTheFileIsNamed) {
  ui::ProcessLauncher launcher;
  const std::string missingViewer = (folder_ / "no-such-viewer").string();
  struct Case {
    std::string viewer;
    std::optional<int> openerExit;  // a stand-in xdg-open first on PATH, ending with this
    std::string why;
  } cases[] = {
      {missingViewer, std::nullopt, "The program '" + missingViewer + "' was not found."},
      {"xdg-open", ui::kNoHandlerExit,
       "The program 'xdg-open' found no program to open it with (exit status 3). Please install "
       "a text editor (Debian package mousepad, for one), or a terminal (Debian package xterm) "
       "for a text editor that runs in one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewer);
    std::optional<ui::testing::StubOpener> opener;
    if (c.openerExit) opener.emplace(*c.openerExit);
    busy_.shown.clear();
    prompt_.expect({"Kestrion",
                    "Could not load '" + c.viewer + "'. Please open the file \"" +
                        printFile().string() + "\" in a text editor.\r" + c.why,
                    ui::Icon::Warning});
    Printable("All Traps ", {}, seams(launcher, c.viewer));
    prompt_.verify();
    EXPECT_TRUE(std::filesystem::exists(printFile()));
    EXPECT_EQ(busy_.shown, (std::vector<std::string>{"Generating...", "(free)"}));
    if (opener) {
      EXPECT_EQ(ReadFile(opener->arguments()), printFile().string() + "\n");
    }
  }

  // An install folder that cannot take the file: said, nothing started.
  context_.gInstallPath = (folder_ / "missing" / "folder").string();
  std::string missing = (folder_ / "missing" / "folder" / "WindowPrint.txt").string();
  prompt_.expect({"Kestrion", "Could not write the file \"" + missing + "\".", ui::Icon::Warning});
  Printable("All Traps ", {}, seams(launcher_));
  prompt_.verify();
  EXPECT_TRUE(launcher_.launches().empty());
}

CVD_DB_TEST_ON_ALL_ENGINES(TrapPrintTest);

}  // namespace
}  // namespace cvd::console
