// Reading the counts that rate-limited log lines carry ("Dropped Trap...no buffers: 12 traps
// dropped."), so that tests can check that they add up to everything given up.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

namespace cvd::receiver::testing {

// The numbers written right after `prefix`, at each place of the log that holds it, added up;
// places where no number follows are left out. `lines` gets how many numbers were added.
inline std::uint64_t LoggedSum(const std::string& log, const std::string& prefix,
                               int* lines = nullptr) {
  std::uint64_t sum = 0;
  int count = 0;
  for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at)) {
    at += prefix.size();
    std::size_t end = at;
    while (end < log.size() && std::isdigit(static_cast<unsigned char>(log[end]))) ++end;
    if (end == at) continue;
    sum += std::stoull(log.substr(at, end - at));
    ++count;
  }
  if (lines) *lines = count;
  return sum;
}

}  // namespace cvd::receiver::testing
