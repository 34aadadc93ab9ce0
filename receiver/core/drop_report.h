// Counts what a busy path had to give up (dropped items, refused requests) and says so in the
// log without letting a storm flood it: the first one is written at once, later ones at most
// once per interval as one line with their number; flush() writes what is still untold, so
// the numbers of the lines always add up to everything given up.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "receiver/core/receiver_log.h"

namespace cvd::receiver {

class DropReport {
 public:
  // `format` holds one %llu for the number since the last line, e.g.
  // "Dropped %llu traps: the action queue is full.\n".
  DropReport(const ReceiverLog& log, const char* tag, int line, std::string format,
             std::chrono::seconds interval = std::chrono::seconds(10))
      : log_(log), tag_(tag), line_(line), format_(std::move(format)), interval_(interval) {}
  ~DropReport() { flush(); }
  DropReport(const DropReport&) = delete;
  DropReport& operator=(const DropReport&) = delete;

  void add(std::uint64_t count = 1);
  // Writes the line for what was counted since the last one, if anything was.
  void flush();
  // Everything counted so far.
  std::uint64_t total() const;

 private:
  void writeLocked(std::unique_lock<std::mutex>& lock);

  const ReceiverLog& log_;
  const char* const tag_;
  const int line_;
  const std::string format_;
  const std::chrono::seconds interval_;
  mutable std::mutex mutex_;
  std::uint64_t untold_ = 0;
  std::uint64_t total_ = 0;
  std::chrono::steady_clock::time_point lastLine_{};
  bool told_ = false;
};

}  // namespace cvd::receiver
