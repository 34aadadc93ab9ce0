#include "tftp/engine/log_line.h"

#include <cstdio>

#include "platform/text/hex_text.h"

namespace cvd::tftp {

std::string FormatLogLine(const std::string& text, std::time_t when) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[40];
  // The month's name is spelt out here so that the line does not depend on the locale.
  std::snprintf(stamp, sizeof stamp, "[%02d-%s-%04d %02d:%02d:%02d] ", local.tm_mday,
                kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec);
  return stamp + text;
}

std::string EscapeForLog(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      AppendHexByte(out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace cvd::tftp
