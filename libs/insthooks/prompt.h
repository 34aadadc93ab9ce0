// The message boxes of the installer hooks: a Yes/No question and an error message. The
// hooks' callers give the terminal prompt; tests give one that answers as scripted.
#pragma once

#include <string>

namespace cvd::insthooks {

class Prompt {
 public:
  virtual ~Prompt() = default;
  // True for Yes.
  virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
  virtual void showError(const std::string& text) = 0;
};

// Asks on the terminal when standard input is one; otherwise answers Yes, which keeps what
// the question would remove. Errors go to standard error.
class TerminalPrompt : public Prompt {
 public:
  bool askYesNo(const std::string& title, const std::string& text) override;
  void showError(const std::string& text) override;
};

}  // namespace cvd::insthooks
