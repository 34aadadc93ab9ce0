/*
 * Plays a queue of expected dialogs in order: run takes the front step when its objectName fits
 * and otherwise fails the test and leaves the step waiting, and verify reports the steps left
 * over.
 */
#include "ui/testing/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <QDialog>

namespace cvd::ui::testing {

ScriptedDialogs::~ScriptedDialogs() { verify(); }

void ScriptedDialogs::expect(QString objectName, Script script) {
  steps_.push_back({std::move(objectName), std::move(script)});
}

int ScriptedDialogs::run(QDialog& dialog) {
  if (steps_.empty() || steps_.front().objectName != dialog.objectName()) {
    ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString() << ", expected "
                  << (steps_.empty() ? std::string("none")
                                     : steps_.front().objectName.toStdString());
    return QDialog::Rejected;
  }
  // Taken off the queue before the script runs, so a dialog opened from within the script meets
  // the next step.
  Script script = std::move(steps_.front().script);
  steps_.pop_front();
  // Clears an Accepted left from an earlier run of the same dialog.
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  if (script) script(dialog);
  if (dialog.isVisible()) dialog.close();
  return dialog.result();
}

void ScriptedDialogs::verify() {
  while (!steps_.empty()) {
    ADD_FAILURE() << "expected dialog never run: " << steps_.front().objectName.toStdString();
    steps_.pop_front();
  }
}

}  // namespace cvd::ui::testing
