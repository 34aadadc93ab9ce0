// The console's debug log KxConsole.Log: written only when the console was started with the
// "Debug" switch. Each line is the text in double quotes, ended by CR LF; the file is opened
// and closed for every line, so it is complete whenever the console stops.
#pragma once

#include <filesystem>
#include <string_view>

namespace cvd::console {

inline constexpr const char* kDebugLogFileName = "KxConsole.Log";

class DebugLog {
 public:
  // The file is taken relative to the current folder (the install folder) when relative.
  explicit DebugLog(bool enabled, std::filesystem::path file = kDebugLogFileName)
      : enabled_(enabled), file_(std::move(file)) {}

  bool enabled() const { return enabled_; }
  // WriteDebugLog: false when enabled and the line could not be written.
  bool write(std::string_view text) const;

 private:
  bool enabled_;
  std::filesystem::path file_;
};

}  // namespace cvd::console
