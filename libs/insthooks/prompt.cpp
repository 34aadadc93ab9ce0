/*
 * Asks a question on standard output, reads one line as the answer, and writes errors to standard
 * error.
 */
#include "libs/insthooks/prompt.h"

#include <unistd.h>

#include <iostream>

namespace cvd::insthooks {

bool TerminalPrompt::askYesNo(const std::string& title, const std::string& text) {
  if (!isatty(STDIN_FILENO)) return true;
  std::cout << title << ": " << text << " [y/n] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return true;
  // Only a first letter n or N means No; a bare Enter is Yes.
  return answer.empty() || answer[0] != 'n' && answer[0] != 'N';
}

void TerminalPrompt::showError(const std::string& text) { std::cerr << text << '\n'; }

}  // namespace cvd::insthooks
