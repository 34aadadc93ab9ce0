// Reading the counts that rate-limited log lines carry ("Dropped Trap...no buffers: 12 traps
// dropped."), so that tests can check that they add up to everything given up, each loss once.
#pragma once

#include <cctype>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// Every line of the log that counts items received and not stored (dropped, refused or
// ignored, on any path), read by its text. `lines` gets how many there were; `unknown` gets
// every line that speaks of a loss in a way this reader does not know, so that a new kind of
// drop line cannot go uncounted in a test without the test saying so. Lines of what a stored
// item could not be given afterwards (the viewers' copies, alert actions) and the outage's
// running total are no loss of a received item and are passed over. Items that a stop left
// with a database that had not confirmed them (it may still store them) are neither stored nor
// dropped: they are added up in `unconfirmed`, so that what was read is stored + sum +
// unconfirmed for as long as the database has not answered.
struct LoggedDropLines {
  std::uint64_t sum = 0;
  int lines = 0;
  std::vector<std::string> unknown;
  std::uint64_t unconfirmed = 0;
};

inline LoggedDropLines LoggedDrops(const std::string& log) {
  // Each with one group: the number of items of the line.
  static const std::regex kCounted[] = {
      std::regex(R"(^Dropped Trap\.\.\.no buffers: (\d+) (traps|messages) dropped\.$)"),
      std::regex(R"(^DB Access failed\. Dropped (\d+) items\.$)"),
      std::regex(R"(^Ignored traps forwarded by a receiver: (\d+)\.$)"),
      std::regex(R"(^Refused (\d+) SNMPv3 messages: .*$)"),
      std::regex(R"(^Rxed Unaccepted Request Type -?\d+: (\d+) \S+ messages refused\.$)"),
      std::regex(R"(^QwacPutTrap\(\)\.{3,4}.*: (\d+) items refused\.$)"),
      std::regex(R"(^QwacPutTrap\(\)\.{3}.* yet\. (\d+) items refused\.$)"),
      std::regex(
          R"(^Dropped (\d+) (traps|datagrams|agent traps|syslog messages|items at the stop)\b.*$)"),
  };
  static const std::regex kPassedOver[] = {
      std::regex(
          R"(^Dropped \d+ (items for the viewers|net send actions|custom actions|beeps and mails)\b.*$)"),
      std::regex(R"(^QwacBeep\(\)|^QwacSendEmail\(\))"),
      std::regex(R"(^The database is still not reachable .*dropped since it was lost\.$)"),
      std::regex(R"(^Dropped \d+ view requests\b|^Refused \d+ view requests\b)"),
  };
  static const std::regex kLoss(R"(dropped|refused|ignored)", std::regex::icase);
  static const std::regex kUnconfirmed(R"(^Not confirmed at the stop: (\d+) items\b.*$)");
  LoggedDropLines found;
  std::istringstream text(log);
  for (std::string line; std::getline(text, line);) {
    const std::size_t at = line.find(" Line ");
    const std::size_t start = at == std::string::npos ? std::string::npos : line.find("::", at);
    if (start == std::string::npos) continue;
    const std::string message = line.substr(start + 2);
    std::smatch match;
    if (std::regex_match(message, match, kUnconfirmed)) {
      found.unconfirmed += std::stoull(match[1].str());
      continue;
    }
    if (!std::regex_search(message, kLoss)) continue;
    bool known = false;
    for (const std::regex& counted : kCounted) {
      if (!std::regex_match(message, match, counted)) continue;
      found.sum += std::stoull(match[1].str());
      ++found.lines;
      known = true;
      break;
    }
    for (const std::regex& passed : kPassedOver)
      known = known || std::regex_search(message, passed);
    if (!known) found.unknown.push_back(message);
  }
  return found;
}

}  // namespace cvd::receiver::testing
