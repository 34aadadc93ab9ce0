// The Prompt of a running program: Qt message boxes and input dialogs, modal over `parent`
// (the whole application when there is none).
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
  QWidget* parent_;
};

}  // namespace cvd::ui
