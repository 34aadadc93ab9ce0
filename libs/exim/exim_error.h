// The one error type of the category exchange: a result code (exim_api.h) and its message.
#pragma once

#include <stdexcept>
#include <string>

namespace cvd::exim {

// The tests spell out all five texts instead of using these constants, so a changed word here
// fails them.
inline constexpr const char* kNoConnectionMessage =
    "Failed to connect to data source. Please check your installation before calling support.";
// Run() in exports.cpp also gives this text, with code 3, when an exception escapes the exchange.
inline constexpr const char* kDatabaseFailedMessage = "Database operation failed.";
inline constexpr const char* kCannotWriteMessage =
    "Could not open file for writing. Please check your file write permissions.";
inline constexpr const char* kCannotReadMessage =
    "Could not open file for reading. Please check the file exists and your file read "
    "permissions.";
// Goes with code 7. At under 200 bytes it fits the caller's 512-byte buffer uncut.
inline constexpr const char* kSomeExistedMessage =
    "Current file contains multiple categories and some or all of the categories were already "
    "existing. These categories were automatically updated. The rest were imported "
    "successfully.";

// The base class keeps the message for what(), so only the code needs a field here.
class ExImError : public std::runtime_error {
 public:
  ExImError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace cvd::exim
