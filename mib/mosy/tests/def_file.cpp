/*
 * Turns a definitions file back into values a test can compare: ReadDefLines cuts the file into
 * lines, words and descriptions, and LinesOf filters that result while keeping file order. A file
 * that cannot be opened gives an empty result, not an error.
 */
#include "mib/mosy/tests/def_file.h"

#include <fstream>
#include <sstream>

namespace cvd::mosy::testing {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<DefLine> ReadDefLines(const std::filesystem::path& path) {
  std::vector<DefLine> lines;
  std::ifstream in(path);
  for (std::string text; std::getline(in, text);) {
    DefLine line;
    line.text = text;
    std::string head = text;
    // The first blank followed by two hyphens ends the words: "%trap t 1.3 7 --" gives four words
    // and an empty description.
    if (std::size_t mark = text.find(" --"); mark != std::string::npos) {
      head = text.substr(0, mark);
      line.description = text.substr(mark + 3);
    }
    std::istringstream words(head);
    for (std::string w; words >> w;) line.words.push_back(w);
    lines.push_back(line);
  }
  return lines;
}

std::vector<DefLine> LinesOf(const std::vector<DefLine>& lines, const std::string& keyword,
                             const std::string& name) {
  std::vector<DefLine> found;
  for (const DefLine& line : lines) {
    if (line.words.empty() || line.words[0] != keyword) continue;
    if (!name.empty() && (line.words.size() < 2 || line.words[1] != name)) continue;
    found.push_back(line);
  }
  return found;
}

}  // namespace cvd::mosy::testing
