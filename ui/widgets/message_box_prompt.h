// The Prompt of a running program: Qt message boxes and input dialogs, modal over `parent`,
// or when there is none over the window of the program that asks, so that a box centres on
// that window and stays above it. That is the active window; in the moment when none is
// active (a dialog has just closed and the window manager has not yet given the activation
// back) it is the modal dialog that is up, else the window that was active last and is still
// shown, else the program's main window. Only a program without a shown window gets a box of
// its own. A box always shows the normal pointer, even when it is asked from inside a busy
// section (ui/widgets/cursor.h).
#pragma once

#include <QPointer>
#include <memory>

#include "ui/prompt.h"

class QObject;
class QWidget;

namespace cvd::ui {

class MessageBoxPrompt : public Prompt {
 public:
  explicit MessageBoxPrompt(QWidget* parent = nullptr);
  ~MessageBoxPrompt() override;
  Answer show(const Message& message) override;
  std::optional<std::string> input(const InputRequest& request) override;

  // The window a box is shown over (null: none is shown).
  QWidget* owner() const;

 private:
  QWidget* parent_;
  // Follows the activation of the program's windows while the prompt lives.
  std::unique_ptr<QObject> watcher_;
  QPointer<QWidget> lastActive_;
};

}  // namespace cvd::ui
