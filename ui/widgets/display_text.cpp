/*
 * Decodes UTF-8 text and leaves line feeds as its sole line breaks.
 */
#include "ui/widgets/display_text.h"

namespace cvd::ui {

QString DisplayText(std::string_view text) {
  QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Pairs go first, or a "\r\n" would become two breaks.
  out.replace("\r\n", "\n");
  out.replace('\r', '\n');
  return out;
}

}  // namespace cvd::ui
