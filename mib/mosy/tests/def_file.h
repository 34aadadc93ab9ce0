// Reading back what mosy wrote, for the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cvd::mosy::testing {

std::string ReadText(const std::filesystem::path& path);

// The lines of a definitions file split into words; `description` holds the text after " --".
struct DefLine {
  std::string text;
  std::vector<std::string> words;  // the keyword first
  std::string description;
};

std::vector<DefLine> ReadDefLines(const std::filesystem::path& path);

// The lines with that keyword, or with that keyword and first word.
std::vector<DefLine> LinesOf(const std::vector<DefLine>& lines, const std::string& keyword,
                             const std::string& name = "");

}  // namespace cvd::mosy::testing
