// The compile log "mymibs.err": progress, warnings and the verdict of each compile, which the
// MIB compiler window shows. mosy appends its own lines to the same file.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cvd::mib {

inline constexpr char kCompileLogFile[] = "mymibs.err";

// Opens the log for appending (creating it), writes the text and closes it again. A text for
// which the log cannot be opened is dropped: the log never stops a compile.
void AppendToLog(const std::filesystem::path& log, std::string_view text);

// The message with each "%s" replaced by the next argument, in order.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

class CompileLog {
 public:
  explicit CompileLog(std::filesystem::path file) : file_(std::move(file)) {}
  void Write(std::string_view pattern, std::initializer_list<std::string_view> args = {}) const {
    AppendToLog(file_, FormatMessage(pattern, args));
  }

 private:
  std::filesystem::path file_;
};

}  // namespace cvd::mib
