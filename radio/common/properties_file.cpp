/*
 * Reads a settings file line by line into a list of key and value texts, which Get searches from
 * the front. The list keeps file order and duplicates, so entries from a second Load cannot
 * override those of the first.
 */
#include "radio/common/properties_file.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace cvd::radio {

namespace {

// A line buffer of 1024 bytes: at most 1023 characters of a line per read.
constexpr int kLineBuffer = 1024;

// isspace is undefined for negative values, which a plain char above 127 may have, hence the cast.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void PropertiesFile::Load(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), &std::fclose);
  if (!file) throw PropertiesError("Could not open '" + path + "' for reading properties.");
  char buffer[kLineBuffer];
  while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
    // Trimming also removes the line feed that fgets leaves in the buffer.
    std::string_view line = TrimRight(TrimLeft(buffer));
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    // Lines without '=' or with nothing before it are skipped. "a = b = c" gives key "a" and value
    // "b = c".
    if (equals == std::string_view::npos || equals == 0) continue;
    entries_.emplace_back(std::string(TrimRight(line.substr(0, equals))),
                          std::string(TrimLeft(line.substr(equals + 1))));
  }
}

std::string PropertiesFile::Get(std::string_view key, std::string_view defaultText) const {
  for (const auto& [name, value] : entries_)
    if (name == key) return value;
  return std::string(defaultText);
}

// The default becomes text so that callers parse it the same way as a value from the file.
std::string PropertiesFile::Get(std::string_view key, int defaultNumber) const {
  return Get(key, std::to_string(defaultNumber));
}

}  // namespace cvd::radio
