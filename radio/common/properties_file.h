// The key=value settings file zarnserver.properties shared by the radio programs.
//
//   PropertiesFile properties;
//   properties.Load(folder + "zarnserver.properties");   // throws PropertiesError
//   int level = AtoiText(properties.Get("NetMonLogLevel", 2));
//
// Lines are read up to 1023 characters (the rest of a longer line is read as the next line)
// and trimmed; empty lines and lines starting with '#' are skipped; the first '=' splits key
// and value. Keys compare case-sensitively and the first of equal keys wins.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvd::radio {

inline constexpr const char* kPropertiesFileName = "zarnserver.properties";

// The file could not be opened for reading; what() is the message the programs print.
class PropertiesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PropertiesFile {
 public:
  // Appends the file's entries to the list.
  void Load(const std::string& path);
  // The value of the first entry with this key, else the default.
  std::string Get(std::string_view key, std::string_view defaultText) const;
  std::string Get(std::string_view key, int defaultNumber) const;

  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace cvd::radio
