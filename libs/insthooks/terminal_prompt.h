// The message boxes of the installer hooks on the terminal that runs the set-up program. The
// hooks show a Yes/No question and error messages, through the ui Prompt so that tests answer
// them as scripted.
#pragma once

#include <optional>
#include <string>

#include "ui/prompt.h"

namespace cvd::insthooks {

// A Yes/No question is asked on the terminal when standard input is one; otherwise it is
// answered Yes, which keeps what the question would remove. An answer given beforehand is taken
// without asking. Every other box is a message, written to standard error and answered Ok. The
// hooks ask for no text: an input box reads as cancelled.
class TerminalPrompt : public ui::Prompt {
 public:
  TerminalPrompt() = default;
  explicit TerminalPrompt(std::optional<bool> yes) : yes_(yes) {}

  ui::Answer show(const ui::Message& message) override;
  std::optional<std::string> input(const ui::InputRequest& request) override;

 private:
  std::optional<bool> yes_;
};

}  // namespace cvd::insthooks
