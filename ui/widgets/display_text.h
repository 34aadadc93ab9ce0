// A text of the programs as Qt shows it. The programs' texts (messages, help lines) break
// lines with a carriage return, as they are given; Qt's labels and boxes break at "\n".
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace cvd::ui {

QString DisplayText(std::string_view text);

// A text of the programs unchanged, as a QString (the texts are UTF-8).
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace cvd::ui
