// The Prompt of a running program: Qt message boxes and input dialogs, modal over `parent`,
// or when there is none over the window active when the box is shown, so that a box
// centres on the window that asks and stays above it (the whole application when no window
// is active). A box always shows the normal pointer, even when it is asked from inside a busy
// section (ui/widgets/cursor.h).
#pragma once

#include "ui/prompt.h"

class QWidget;

namespace cvd::ui {

class MessageBoxPrompt : public Prompt {
 public:
  explicit MessageBoxPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  Answer show(const Message& message) override;
  std::optional<std::string> input(const InputRequest& request) override;

 private:
  QWidget* owner() const;

  QWidget* parent_;
};

}  // namespace cvd::ui
