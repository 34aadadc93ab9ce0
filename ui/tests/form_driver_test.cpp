// The form driver works controls by name as a user could, and refuses clearly what a user
// could not do, so a form test never passes on a control that is missing or dead.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "ui/testing/form_driver.h"
#include "ui/widgets/up_down.h"

namespace cvd::ui::testing {
namespace {

// Builds a small form in code, with a control for each case, then reads, works and misuses it
// through the driver by object name. Add names each control and parents it, so the form owns it
// and the driver can find it. Each test gets a fresh form, so nothing typed or chosen carries
// over. Signals and final texts show that an action took effect; the exact error message shows
// that it was refused.
template <class T>
T* Add(QWidget* parent, const char* name) {
  auto* control = new T(parent);
  control->setObjectName(name);
  return control;
}

class FormDriverTest : public ::testing::Test {
 protected:
  FormDriverTest() {
    form_.setObjectName("frmSample");
    form_.setWindowTitle("Sample");
    Add<QLabel>(&form_, "lblName")->setText("Name:");
    Add<QLineEdit>(&form_, "txtName")->setText("Routers");
    auto* limit = Add<QLineEdit>(&form_, "txtLimit");
    limit->setReadOnly(true);
    // The box is given no text here, yet the tests read "0" from it: the up-down writes its value
    // into its buddy, so the box must exist first.
    Add<UpDown>(&form_, "UpDown1")->setBuddy(limit);
    Add<QComboBox>(&form_, "cboHours")->addItems({"1", "2", "12"});
    Add<QGroupBox>(&form_, "fraPurge")->setTitle("Purge");
    Add<QPushButton>(&form_, "cmdOK")->setText("&OK");
    Add<QPushButton>(&form_, "cmdApply")->setEnabled(false);
    Add<QPushButton>(&form_, "cmdHidden")->hide();
    Add<QLabel>(&form_, "lblTwice");
    Add<QLabel>(&form_, "lblTwice");
    Add<QWidget>(&form_, "picLogo");
    // Showing the form shows its children too, except cmdHidden, which Qt keeps hidden because it
    // was hidden explicitly.
    form_.show();
  }

  // Must stay declared before driver_, which is built on it while it is still empty. The
  // constructor's body adds the controls afterwards, so the driver has to look names up when
  // called.
  QDialog form_;
  FormDriver driver_{form_};
};

TEST_F(FormDriverTest, ReadsWhatEachKindOfControlShows) {
  EXPECT_EQ(driver_.caption(), "Sample");
  struct Case {
    const char *name, *text;
  } cases[] = {{"lblName", "Name:"}, {"txtName", "Routers"}, {"txtLimit", "0"},
               {"cboHours", "1"},    {"fraPurge", "Purge"},  {"cmdOK", "&OK"}};
  for (const auto& c : cases) EXPECT_EQ(driver_.text(c.name), c.text) << c.name;
  EXPECT_EQ(driver_.items("cboHours"), (std::vector<std::string>{"1", "2", "12"}));
  EXPECT_EQ(&driver_.control<QLineEdit>("txtName"), form_.findChild<QLineEdit*>("txtName"));
}

TEST_F(FormDriverTest, WorksTheControlsAsAUserWould) {
  QString edited;
  // Qt emits textEdited for a user's edit but not for setText, so this shows the text went in as
  // typing.
  QObject::connect(&driver_.control<QLineEdit>("txtName"), &QLineEdit::textEdited,
                   [&](const QString& text) { edited = text; });
  int activated = -1, clicks = 0;
  // Qt emits activated for a user's choice, not for setCurrentIndex. It carries the zero-based
  // index, so "12" gives 2.
  QObject::connect(&driver_.control<QComboBox>("cboHours"), &QComboBox::activated,
                   [&](int index) { activated = index; });
  QObject::connect(&driver_.control<QPushButton>("cmdOK"), &QPushButton::clicked,
                   [&] { ++clicks; });

  driver_.type("txtName", "Switches");
  EXPECT_EQ(edited, "Switches");
  driver_.choose("cboHours", "12");
  EXPECT_EQ(activated, 2);
  EXPECT_EQ(driver_.text("cboHours"), "12");
  driver_.click("cmdOK");
  EXPECT_EQ(clicks, 1);
  driver_.stepUp("UpDown1");
  driver_.stepUp("UpDown1");
  driver_.stepDown("UpDown1");
  // From 0, two steps up and one down leave 1.
  EXPECT_EQ(driver_.text("txtLimit"), "1");
}

TEST_F(FormDriverTest, RefusesWhatAUserCouldNotDoAndSaysWhy) {
  struct Case {
    const char* what;
    // Wrapped in a function so that the driver call runs inside the try block below.
    std::function<void()> act;
    std::string message;
  } cases[] = {
      {"missing", [&] { driver_.click("cmdCancel"); },
       "frmSample: the control \"cmdCancel\" is not there"},
      {"other kind", [&] { driver_.choose("txtName", "1"); },
       "frmSample: the control \"txtName\" is a QLineEdit, not a QComboBox"},
      {"name used twice", [&] { driver_.text("lblTwice"); },
       "frmSample: the control \"lblTwice\" names 2 controls"},
      {"read-only box", [&] { driver_.type("txtLimit", "5"); },
       "frmSample: the control \"txtLimit\" cannot be typed into"},
      {"disabled button", [&] { driver_.click("cmdApply"); },
       "frmSample: the control \"cmdApply\" cannot be clicked"},
      {"hidden button", [&] { driver_.click("cmdHidden"); },
       "frmSample: the control \"cmdHidden\" cannot be clicked"},
      {"item not in the list", [&] { driver_.choose("cboHours", "24"); },
       "frmSample: the control \"cboHours\" holds no item \"24\""},
      {"no text", [&] { driver_.text("picLogo"); },
       "frmSample: the control \"picLogo\" is a QWidget, which shows no text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.act();
      ADD_FAILURE() << "not refused";
    } catch (const FormDriver::Error& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  // A refused action must leave its control as it was: no "5" typed, no "24" chosen.
  EXPECT_EQ(driver_.text("txtLimit"), "0");
  EXPECT_EQ(driver_.text("cboHours"), "1");
}

}  // namespace
}  // namespace cvd::ui::testing
