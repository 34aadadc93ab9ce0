// Works a form as a user would, by the given names of its controls, for the widget cases of
// a form's tests:
//
//   FormDriver form(dialog);
//   EXPECT_EQ(form.caption(), "Configuration");
//   EXPECT_EQ(form.text("lblAck2"), "hours.");
//   form.choose("cboHours", "6");
//   form.stepUp("UpDown2");
//   form.click("cmdOK");
//
// A control that is missing, of another kind than the call needs, or that a user could not
// work (a disabled or hidden button, a read-only box, a list without the item) stops the
// case with an error that names the form and the control, rather than a crash on a null
// pointer or a silent no-op.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvd::ui::testing {

class FormDriver {
 public:
  // What the driver throws when a control cannot be found or worked.
  class Error : public std::logic_error {
   public:
    using std::logic_error::logic_error;
  };

  explicit FormDriver(QWidget& form) : form_(form) {}

  QWidget& form() const { return form_; }
  // The form's caption (window title).
  std::string caption() const;

  // The child control named `name`, of kind T.
  template <class T = QWidget>
  T& control(const char* name) const {
    QWidget& found = child(name);
    T* typed = qobject_cast<T*>(&found);
    if (!typed)
      fail(name, std::string("is a ") + found.metaObject()->className() + ", not a " +
                     T::staticMetaObject.className());
    return *typed;
  }

  // What a control shows: a label's or button's text, a text box's text, a list's chosen
  // item, a frame's caption.
  std::string text(const char* name) const;
  // The items of a drop-down list, in order.
  std::vector<std::string> items(const char* name) const;

  // Types into a text box (all of its text replaced); refused when it is read-only.
  void type(const char* name, const std::string& text) const;
  // Chooses the item with exactly this text in a drop-down list.
  void choose(const char* name, const std::string& item) const;
  // Clicks a button (also a check box or an option button).
  void click(const char* name) const;
  // Clicks the up or the down arrow of an up-down control.
  void stepUp(const char* name) const;
  void stepDown(const char* name) const;

  // Mouse work on a list or tree view, at a point of its viewport: a click of `button` (press
  // and release), twice for a double-click; and the context-menu request a right click makes.
  void clickAt(const char* view, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               int clicks = 1) const;
  void contextMenuAt(const char* view, QPoint at) const;
  // Drags the handle of a two-pane splitter to `to` pixels from the splitter's left (or top)
  // edge, running `held` while the button is still down.
  void dragSplitter(const char* name, int to, const std::function<void()>& held = {}) const;

 private:
  QWidget& child(const char* name) const;
  [[noreturn]] void fail(const char* name, const std::string& problem) const;

  QWidget& form_;
};

}  // namespace cvd::ui::testing
