/*
 * Appends text to a log file, opening and closing it on each call, and fills "%s" patterns with
 * arguments.
 */
#include "mib/compiler/compile_log.h"

#include <cstdio>

namespace cvd::mib {

void AppendToLog(const std::filesystem::path& log, std::string_view text) {
  if (FILE* file = std::fopen(log.c_str(), "ae")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string text;
  const std::string_view* arg = args.begin();
  for (std::size_t pos = 0; pos < pattern.size();) {
    std::size_t mark = pattern.find("%s", pos);
    text += pattern.substr(pos, mark == std::string_view::npos ? mark : mark - pos);
    if (mark == std::string_view::npos) break;
    // A mark without an argument left becomes nothing, and surplus arguments are ignored. Inserted
    // text is not searched for further marks.
    if (arg != args.end()) text += *arg++;
    pos = mark + 2;
  }
  return text;
}

}  // namespace cvd::mib
