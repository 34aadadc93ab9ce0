// A DialogRunner that a test scripts: each dialog the code runs must be the next expected
// one (by objectName). It is shown without a nested event loop and handed to the script,
// which works it as a user would (fills fields, clicks OK); a dialog the script leaves
// open is closed as by its close box. Unexpected and missing dialogs fail the test.
#pragma once

#include <QString>
#include <deque>
#include <functional>

#include "ui/widgets/dialog_runner.h"

namespace cvd::ui::testing {

class ScriptedDialogs : public DialogRunner {
 public:
  using Script = std::function<void(QDialog&)>;
  ~ScriptedDialogs() override;

  void expect(QString objectName, Script script);
  int run(QDialog& dialog) override;
  void verify();

 private:
  struct Step {
    QString objectName;
    Script script;
  };
  std::deque<Step> steps_;
};

}  // namespace cvd::ui::testing
