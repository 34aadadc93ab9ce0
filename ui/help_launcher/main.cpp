// halcyra-help: what the menu's Help entries run. Opens a help page in the desktop's browser
// and, where it cannot (no browser, no opener, no page), says why and what to install in a
// box, which a menu entry that ran the opener itself could not.
//
//   halcyra-help NAME PAGE      (NAME: the entry's name, the box's title)
#include <QApplication>
#include <cstdio>

#include "ui/desktop_opener.h"
#include "ui/widgets/message_box_prompt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: halcyra-help NAME PAGE\n");
    return 2;
  }
  cvd::ui::MessageBoxPrompt prompt;
  cvd::ui::ProcessLauncher launcher;
  return cvd::ui::ShowHelpOrSay(launcher, prompt, argv[1], argv[1], argv[2]) ? 0 : 1;
}
