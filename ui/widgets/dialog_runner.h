// Runs a modal dialog. A program runs it in a nested event loop (exec); tests run it with a
// script instead, so no test waits in an event loop for a user.
#pragma once

class QDialog;

namespace cvd::ui {

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Shows the dialog modally and returns its result (QDialog::Accepted or Rejected) once
  // it has closed.
  virtual int run(QDialog& dialog) = 0;
};

class ModalDialogRunner : public DialogRunner {
 public:
  int run(QDialog& dialog) override;
};

}  // namespace cvd::ui
