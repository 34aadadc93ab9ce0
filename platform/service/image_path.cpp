/*
 * Splits a service's command line into words with a small quote-aware scanner, once it has ruled
 * out that the trimmed text as a whole names a regular file.
 */
#include "platform/service/image_path.h"

#include <sys/stat.h>

namespace cvd::service {

std::vector<std::string> ImageArguments(const std::string& imagePath) {
  auto first = imagePath.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  auto last = imagePath.find_last_not_of(" \t");
  std::string text = imagePath.substr(first, last - first + 1);
  struct stat info {};
  if (stat(text.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return {text};

  std::vector<std::string> words;
  std::string word;
  // `inWord` is kept apart from `word` being empty, so a quoted empty argument survives: kx ""
  // gives two words, the second empty.
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A backslash is special only before a quote; elsewhere it is kept, as in C:\kx.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      word += '"';
      inWord = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace cvd::service
