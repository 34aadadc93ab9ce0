// Request ids shared by every session and thread of the process.
#pragma once

#include <cstdint>
#include <mutex>

namespace cvd::snmp {

// Hands out 1001, 1002, ... ; 2147483646 is followed by 1000, and 2147483647 is never given.
class RequestIdGenerator {
 public:
  // counter is the last id handed out, 0 before the first.
  explicit constexpr RequestIdGenerator(std::int32_t counter = 0) : counter_(counter) {}
  std::int32_t Next();

 private:
  std::mutex mutex_;
  std::int32_t counter_;
};

// The next id of the process-wide generator. Its lock exists from the moment the library is
// loaded, so the first calls of several threads cannot race to create it.
std::int32_t NextRequestId();

}  // namespace cvd::snmp
