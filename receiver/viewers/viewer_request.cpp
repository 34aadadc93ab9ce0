/*
 * Cuts a request down to its text, splits it into finished lines and reads the kind from the first
 * and the port from the fifth.
 */
#include "receiver/viewers/viewer_request.h"

#include <charconv>
#include <string>
#include <vector>

namespace cvd::receiver {

int ParseViewerRequest(std::string_view text, int& port) {
  port = 0;
  text = text.substr(0, kRequestLimit);
  if (std::size_t zero = text.find('\0'); zero != std::string_view::npos)
    text = text.substr(0, zero);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; lines.size() < 5;) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty()) return kRequestOther;
  if (lines.size() == 5) {
    int number = 0;
    auto [end, error] = std::from_chars(lines[4].data(), lines[4].data() + lines[4].size(), number);
    // Digits at the start are enough: "162 x" gives 162, while "70000" and "-5" are out of range
    // and leave port at 0.
    if (error == std::errc() && end != lines[4].data() && number > 0 && number <= 65535)
      port = number;
  }
  if (lines[0] == "Connect") return kRequestConnect;
  if (lines[0] == "Disconnect") return kRequestDisconnect;
  return kRequestOther;
}

}  // namespace cvd::receiver
