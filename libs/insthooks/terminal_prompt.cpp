/*
 * Answers the hooks' message boxes on the terminal. show sends Yes/No boxes to the preset answer
 * or to AskYesNo, and prints the rest as messages.
 */
#include "libs/insthooks/terminal_prompt.h"

#include <unistd.h>

#include <iostream>

namespace cvd::insthooks {

namespace {

bool AskYesNo(const std::string& title, const std::string& text) {
  if (!isatty(STDIN_FILENO)) return true;
  std::cout << title << ": " << text << " [y/n] " << std::flush;
  std::string answer;
  // End of input counts as Yes, like a missing terminal.
  if (!std::getline(std::cin, answer)) return true;
  return answer.empty() || (answer[0] != 'n' && answer[0] != 'N');
}

}  // namespace

ui::Answer TerminalPrompt::show(const ui::Message& message) {
  if (message.buttons == ui::Buttons::YesNo) {
    // This tests whether an answer was given, not its value, so a preset No is also taken without
    // asking.
    bool yes = yes_ ? *yes_ : AskYesNo(message.title, message.text);
    return yes ? ui::Answer::Yes : ui::Answer::No;
  }
  std::cerr << message.text << '\n';
  return ui::Answer::Ok;
}

std::optional<std::string> TerminalPrompt::input(const ui::InputRequest&) { return std::nullopt; }

}  // namespace cvd::insthooks
