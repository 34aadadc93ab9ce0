#include <gtest/gtest.h>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "console/settings/console_names.h"
#include "console/shell/frm_config.h"
#include "console/shell/tests/stand_in_receiver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"
#include "ui/widgets/up_down.h"

namespace cvd::console {
namespace {

using reg::Hive;
using reg::Value;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

const std::string kIntervalsQuestion =
    "You have changed acknowledge or purge frequency. This requires Kestrion Manager service to be "
    "restarted."
    "\r\rDo you want to continue?";
const std::string kLimitQuestion =
    "\rYou have changed the limit for maximum traps shown. You have to restart this program for "
    "this "
    "configuration to be applied.\r\rDo you want to continue?";

class FrmConfigTest : public ::testing::Test {
 protected:
  void store(const char* name, const Value& value) {
    ASSERT_TRUE(h_.registry.set(Hive::LocalMachine, kManagerKey, name, value));
  }
  void storeDefaults() {
    store("KxAckFreqHours", Value::Dword(12));
    store("KxPurgeFreqDays", Value::Dword(7));
    store("MaxViewTraps", Value::Dword(1000));
  }
  std::optional<Value> stored(const char* name) {
    return h_.registry.get(Hive::LocalMachine, kManagerKey, name);
  }

  // The dialog, shown as the main window shows it.
  FrmConfig& open() {
    dialog_ = std::make_unique<FrmConfig>(h_.services(), h_.registry.registry(), maxViewTraps_);
    dialog_->show();
    return *dialog_;
  }
  template <class T>
  T* control(const char* name) {
    T* found = dialog_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  void chooseHours(const char* hours) { control<QComboBox>("cboHours")->setCurrentText(hours); }
  void click(const char* button) { control<QPushButton>(button)->click(); }
  ui::UpDown* upDown(const char* name) { return control<ui::UpDown>(name); }

  ui::testing::WindowHarness h_;
  std::int32_t maxViewTraps_ = 1000;
  std::unique_ptr<FrmConfig> dialog_;
};

TEST_F(FrmConfigTest, ShowsTheStoredValuesWithinTheControlsRanges) {
  struct Case {
    const char* what;
    std::optional<Value> hours, days, limit;
    const char *shownHours, *shownDays, *shownLimit;
  } cases[] = {
      {"nothing stored", {}, {}, {}, "12", "7", "1000"},
      {"stored numbers", Value::Dword(6), Value::Dword(30), Value::Dword(5000), "6", "30", "5000"},
      {"numbers as text", Value::String("18"), Value::String("2"), Value::String("3000"), "18", "2",
       "3000"},
      {"beyond the ranges", Value::Dword(30), Value::Dword(0), Value::Dword(20000), "24", "1",
       "10000"},
      {"below the limit's range", Value::Dword(0), Value::Dword(365), Value::Dword(500), "1", "90",
       "1000"},
      {"no numbers", Value::String("abc"), Value::Binary({1}), Value::Dword(0x80000000u), "12", "7",
       "1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::testing::WindowHarness fresh;
    auto put = [&](const char* name, const std::optional<Value>& value) {
      if (!value) return;
      ASSERT_TRUE(fresh.registry.set(Hive::LocalMachine, kManagerKey, name, *value));
    };
    put("KxAckFreqHours", c.hours);
    put("KxPurgeFreqDays", c.days);
    put("MaxViewTraps", c.limit);
    FrmConfig dialog(fresh.services(), fresh.registry.registry(), maxViewTraps_);
    EXPECT_EQ(dialog.findChild<QComboBox*>("cboHours")->currentText(), c.shownHours);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtPurge")->text(), c.shownDays);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtViewLimit")->text(), c.shownLimit);
  }
}

TEST_F(FrmConfigTest, ControlsCarryTheirNamesAndTexts) {
  open();
  EXPECT_EQ(dialog_->objectName(), "frmConfig");
  EXPECT_EQ(dialog_->windowTitle(), "Configuration");
  auto* hours = control<QComboBox>("cboHours");
  ASSERT_EQ(hours->count(), 24);
  EXPECT_EQ(hours->itemText(0), "1");
  EXPECT_EQ(hours->itemText(23), "24");
  EXPECT_FALSE(hours->isEditable());
  EXPECT_TRUE(control<QLineEdit>("txtViewLimit")->isReadOnly());
  EXPECT_TRUE(control<QLineEdit>("txtPurge")->isReadOnly());
  struct Text {
    const char *name, *text;
  } texts[] = {{"lblAck1", "Acknowledge traps older than "},
               {"lblAck2", "hours."},
               {"lblMax1", "View maximum"},
               {"lblMax2", "traps / window."},
               {"lblTraps1", "Purge all traps older than"},
               {"lblTraps2", "days."},
               {"lblMsg", "Traps will not be purged if archive feature is enabled."}};
  for (const auto& t : texts) EXPECT_EQ(control<QLabel>(t.name)->text(), t.text);
  EXPECT_EQ(control<QPushButton>("cmdOK")->text(), "&OK");
  EXPECT_TRUE(control<QPushButton>("cmdOK")->isDefault());
  EXPECT_EQ(control<QPushButton>("cmdCancel")->text(), "&Cancel");
  EXPECT_EQ(control<QGroupBox>("fraConsole")->title(), "");
  EXPECT_EQ(control<QGroupBox>("fraPurge")->title(), "");

  // The up-down controls step by 1000 within 1000..10000 and by 1 within 1..90.
  upDown("UpDown1")->upButton()->click();
  EXPECT_EQ(control<QLineEdit>("txtViewLimit")->text(), "2000");
  upDown("UpDown1")->downButton()->click();
  upDown("UpDown1")->downButton()->click();
  EXPECT_EQ(control<QLineEdit>("txtViewLimit")->text(), "1000");
  upDown("UpDown2")->upButton()->click();
  EXPECT_EQ(control<QLineEdit>("txtPurge")->text(), "8");
}

TEST_F(FrmConfigTest, ScreenshotForReview) {
  storeDefaults();
  open();
  auto file = ui::testing::SaveScreenshot(*dialog_, "frmConfig");
  EXPECT_FALSE(file.empty());
}

TEST_F(FrmConfigTest, AChangedIntervalIsStoredAndRestartsTheReceiver) {
  storeDefaults();
  StandInReceiver receiver(h_.registry.root());
  ASSERT_TRUE(receiver.created());
  ASSERT_TRUE(receiver.start());
  pid_t before = receiver.starts().at(0);

  open();
  chooseHours("6");
  upDown("UpDown2")->upButton()->click();
  h_.prompt.expect({"Kestrion", kIntervalsQuestion, Icon::Question, Buttons::YesNo}, Answer::Yes);
  click("cmdOK");

  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(stored("KxAckFreqHours"), Value::Dword(6));
  EXPECT_EQ(stored("KxPurgeFreqDays"), Value::Dword(8));
  EXPECT_EQ(stored("MaxViewTraps"), Value::Dword(1000));
  ASSERT_TRUE(receiver.waitRunning());
  auto starts = receiver.starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(starts[1], before);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass stayed";
}

TEST_F(FrmConfigTest, OkWithNothingChangedStoresTheValuesAgainAndRestartsNothing) {
  // Stored as text: after OK they are DWORDs, so they were written.
  store("KxAckFreqHours", Value::String("12"));
  store("KxPurgeFreqDays", Value::String("7"));
  store("MaxViewTraps", Value::String("1000"));
  StandInReceiver receiver(h_.registry.root());
  ASSERT_TRUE(receiver.start());

  open();
  click("cmdOK");  // no box at all
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(stored("KxAckFreqHours"), Value::Dword(12));
  EXPECT_EQ(stored("KxPurgeFreqDays"), Value::Dword(7));
  EXPECT_EQ(stored("MaxViewTraps"), Value::Dword(1000));
  EXPECT_EQ(receiver.starts().size(), 1u);
  EXPECT_EQ(receiver.state(), service::kRunning);
}

TEST_F(FrmConfigTest, AChangedLimitAsksAboutThisProgramAndRestartsNothing) {
  storeDefaults();
  StandInReceiver receiver(h_.registry.root());
  ASSERT_TRUE(receiver.start());

  open();
  upDown("UpDown1")->upButton()->click();
  h_.prompt.expect({"Kestrion", kLimitQuestion, Icon::Question, Buttons::YesNo}, Answer::Yes);
  click("cmdOK");
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(stored("MaxViewTraps"), Value::Dword(2000));
  EXPECT_EQ(maxViewTraps_, 2000);
  EXPECT_EQ(receiver.starts().size(), 1u);
}

TEST_F(FrmConfigTest, BothChangesAskOnceWithBothTexts) {
  storeDefaults();
  maxViewTraps_ = 3000;  // the console runs with a limit other than the stored one
  open();
  chooseHours("1");
  h_.prompt.expect(
      {"Kestrion", kIntervalsQuestion.substr(0, kIntervalsQuestion.find('\r')) + kLimitQuestion,
       Icon::Question, Buttons::YesNo},
      Answer::Yes);
  // No receiver service exists here: the restart fails with its message.
  h_.prompt.expect({"Kestrion", "Failed to restart 'KxReceiver' service. Please restart manually.",
                    Icon::Critical, Buttons::Ok});
  click("cmdOK");
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(maxViewTraps_, 1000);
  EXPECT_EQ(stored("KxAckFreqHours"), Value::Dword(1));
}

TEST_F(FrmConfigTest, AnsweringNoKeepsTheDialogOpenAndWritesNothing) {
  store("KxAckFreqHours", Value::String("12"));
  StandInReceiver receiver(h_.registry.root());
  ASSERT_TRUE(receiver.start());

  open();
  chooseHours("3");
  upDown("UpDown1")->upButton()->click();
  h_.prompt.expect(
      {"Kestrion", kIntervalsQuestion.substr(0, kIntervalsQuestion.find('\r')) + kLimitQuestion,
       Icon::Question, Buttons::YesNo},
      Answer::No);
  click("cmdOK");
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(stored("KxAckFreqHours"), Value::String("12"));
  EXPECT_EQ(stored("KxPurgeFreqDays"), std::nullopt);
  EXPECT_EQ(maxViewTraps_, 1000);
  EXPECT_EQ(receiver.starts().size(), 1u);

  click("cmdCancel");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_EQ(stored("KxPurgeFreqDays"), std::nullopt);
}

TEST_F(FrmConfigTest, EachFailedWriteIsShownAndTheNextStillRuns) {
  // No Manager key: the writer never creates it, so every write fails.
  open();
  for (const char* text : {"Could not set acknowledgement frequency.",
                           "Could not set purge frequency.", "Could not set maximum view limit."})
    h_.prompt.expect({"Kestrion", text, Icon::Critical, Buttons::Ok});
  click("cmdOK");
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  reg::Key key;
  EXPECT_NE(h_.registry.registry().openKey(Hive::LocalMachine, kManagerKey,
                                           reg::access::kQueryValue, key),
            0);
}

}  // namespace
}  // namespace cvd::console
