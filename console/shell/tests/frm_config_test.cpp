// The configuration dialog as a window: its controls, what it shows when it opens, one OK
// against a real receiver service, and its picture. What OK asks and writes in every case is
// in config_logic_test.cpp.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include "console/settings/console_names.h"
#include "console/shell/frm_config.h"
#include "console/shell/tests/config_questions.h"
#include "console/shell/tests/stand_in_receiver.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/screenshot.h"
#include "ui/testing/window_harness.h"

namespace cvd::console {
namespace {

using reg::Hive;
using reg::Value;
using ui::Answer;
using ui::testing::FormDriver;

// The harness supplies the registry, the prompts and the services. A test stores its values first
// and then calls open(), because the dialog shows what was stored when it opened.
class FrmConfigTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE leaves only this helper when it fails: the failure is recorded, but the calling
  // test runs on.
  void store(const char* name, const Value& value) {
    ASSERT_TRUE(h_.registry.set(Hive::LocalMachine, kManagerKey, name, value));
  }
  // These are the same numbers the dialog shows when nothing is stored, so a test that uses them
  // starts from 12 hours, 7 days and 1000 traps either way.
  void storeDefaults() {
    store("KxAckFreqHours", Value::Dword(12));
    store("KxPurgeFreqDays", Value::Dword(7));
    store("MaxViewTraps", Value::Dword(1000));
  }
  // An absent value comes back as nullopt, which lets a test tell "never written" from "written
  // with the default".
  std::optional<Value> stored(const char* name) {
    return h_.registry.get(Hive::LocalMachine, kManagerKey, name);
  }

  // The dialog, shown as the main window shows it.
  FormDriver open() {
    // The dialog belongs to the fixture and the returned driver works on it, so another open() in
    // the same test would destroy the dialog the first driver was made for.
    dialog_ = std::make_unique<FrmConfig>(h_.services(), h_.registry.registry(), context_);
    dialog_->show();
    return FormDriver(*dialog_);
  }

  ui::testing::WindowHarness h_;
  ConsoleContext context_;
  // Declared last, so it is destroyed first, while the harness and the context it was built with
  // still exist.
  std::unique_ptr<FrmConfig> dialog_;
};

TEST_F(FrmConfigTest, ControlsCarryTheirNamesAndTexts) {
  FormDriver form = open();
  EXPECT_EQ(dialog_->objectName(), "frmConfig");
  EXPECT_EQ(form.caption(), "Configuration");
  std::vector<std::string> hours;
  for (int hour = 1; hour <= 24; ++hour) hours.push_back(std::to_string(hour));
  EXPECT_EQ(form.items("cboHours"), hours);
  EXPECT_FALSE(form.control<QComboBox>("cboHours").isEditable());
  EXPECT_TRUE(form.control<QLineEdit>("txtViewLimit").isReadOnly());
  EXPECT_TRUE(form.control<QLineEdit>("txtPurge").isReadOnly());
  struct Text {
    const char *name, *text;
  } texts[] = {{"lblAck1", "Acknowledge traps older than "},
               {"lblAck2", "hours."},
               {"lblMax1", "View maximum"},
               {"lblMax2", "traps / window."},
               {"lblTraps1", "Purge all traps older than"},
               {"lblTraps2", "days."},
               {"lblMsg", "Traps will not be purged if archive feature is enabled."},
               {"cmdOK", "&OK"},
               {"cmdCancel", "&Cancel"},
               {"fraConsole", ""},
               {"fraPurge", ""}};
  for (const auto& t : texts) EXPECT_EQ(form.text(t.name), t.text) << t.name;
  EXPECT_TRUE(form.control<QPushButton>("cmdOK").isDefault());

  // The up-down controls step by 1000 within 1000..10000 and by 1 within 1..90.
  form.stepUp("UpDown1");
  // With nothing stored the limit starts at 1000. One step up gives 2000, the first step down
  // returns to 1000, and the second is held there by the lower bound.
  EXPECT_EQ(form.text("txtViewLimit"), "2000");
  form.stepDown("UpDown1");
  form.stepDown("UpDown1");
  EXPECT_EQ(form.text("txtViewLimit"), "1000");
  form.stepUp("UpDown2");
  EXPECT_EQ(form.text("txtPurge"), "8");
}

TEST_F(FrmConfigTest, ShowsTheOpenedValues) {
  struct Case {
    const char* what;
    std::optional<Value> hours, days, limit;
    const char *shownHours, *shownDays, *shownLimit;
  } cases[] = {
      {"nothing stored", {}, {}, {}, "12", "7", "1000"},
      {"stored numbers", Value::Dword(6), Value::Dword(30), Value::Dword(5000), "6", "30", "5000"},
      {"beyond the ranges", Value::Dword(30), Value::Dword(0), Value::Dword(20000), "24", "1",
       "10000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own harness, so values stored by one case cannot show up in the next.
    ui::testing::WindowHarness fresh;
    // An empty optional leaves the value out of the registry, which is how the "nothing stored"
    // case reaches the defaults.
    auto put = [&](const char* name, const std::optional<Value>& value) {
      if (!value) return;
      ASSERT_TRUE(fresh.registry.set(Hive::LocalMachine, kManagerKey, name, *value));
    };
    put("KxAckFreqHours", c.hours);
    put("KxPurgeFreqDays", c.days);
    put("MaxViewTraps", c.limit);
    FrmConfig dialog(fresh.services(), fresh.registry.registry(), context_);
    FormDriver form(dialog);
    EXPECT_EQ(form.text("cboHours"), c.shownHours);
    EXPECT_EQ(form.text("txtPurge"), c.shownDays);
    EXPECT_EQ(form.text("txtViewLimit"), c.shownLimit);
  }
}

TEST_F(FrmConfigTest, AChangedIntervalIsStoredAndRestartsTheReceiver) {
  storeDefaults();
  StandInReceiver receiver(h_.registry.root());
  ASSERT_TRUE(receiver.created());
  ASSERT_TRUE(receiver.start());
  // The process ID of the first start is kept so that the restart can be told from the same
  // process still running.
  pid_t before = receiver.starts().at(0);

  FormDriver form = open();
  form.choose("cboHours", "6");
  form.stepUp("UpDown2");
  // The question has to be announced before the click, since it is asked while OK is being
  // handled. The limit is still 1000, so only the interval text is expected.
  h_.prompt.expect(testing::Question(testing::kIntervalsText), Answer::Yes);
  form.click("cmdOK");

  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(stored("KxAckFreqHours"), Value::Dword(6));
  EXPECT_EQ(stored("KxPurgeFreqDays"), Value::Dword(8));
  EXPECT_EQ(stored("MaxViewTraps"), Value::Dword(1000));
  // The service must be running again before its starts are read: one by the test and one by the
  // restart, under a different process ID.
  ASSERT_TRUE(receiver.waitRunning());
  auto starts = receiver.starts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NE(starts[1], before);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass stayed";
}

TEST_F(FrmConfigTest, AnsweringNoKeepsTheDialogOpenAndCancelWritesNothing) {
  // Stored as text, not as a number, so a rewrite of the same 12 as a Dword would be noticed by
  // the comparisons below.
  store("KxAckFreqHours", Value::String("12"));
  StandInReceiver receiver(h_.registry.root());
  ASSERT_TRUE(receiver.start());

  FormDriver form = open();
  form.choose("cboHours", "3");
  form.stepUp("UpDown1");
  // Hours went from 12 to 3 and the limit from 1000 to 2000, so both texts appear in one question,
  // intervals first.
  h_.prompt.expect(testing::Question(testing::kIntervalsText + testing::kLimitText), Answer::No);
  form.click("cmdOK");
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(stored("KxAckFreqHours"), Value::String("12"));
  EXPECT_EQ(stored("KxPurgeFreqDays"), std::nullopt);
  // The box already shows 2000, but after a No the running limit keeps its old value and the
  // service has not been started again.
  EXPECT_EQ(context_.gMaxViewTraps, 1000);
  EXPECT_EQ(receiver.starts().size(), 1u);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass came for a No";

  form.click("cmdCancel");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_EQ(stored("KxAckFreqHours"), Value::String("12"));
  EXPECT_EQ(stored("KxPurgeFreqDays"), std::nullopt);
}

// The picture is for people to look at; the value boxes of both frames line up.
TEST_F(FrmConfigTest, ScreenshotForReview) {
  storeDefaults();
  FormDriver form = open();
  // The controls are compared in the dialog's coordinates, because a position relative to the
  // parent would not be comparable between two frames.
  auto left = [&](const char* name) {
    return form.control(name).mapTo(dialog_.get(), QPoint(0, 0)).x();
  };
  EXPECT_EQ(left("txtViewLimit"), left("cboHours"));
  EXPECT_EQ(left("txtPurge"), left("cboHours"));
  auto file = ui::testing::SaveScreenshot(*dialog_, "KxConsole");
  EXPECT_EQ(file.filename(), "KxConsole-frmConfig.png");
}

}  // namespace
}  // namespace cvd::console
