// The receiver's clock: wall time in seconds since 1970, and the pauses of the start, the
// supervision and the stop. Tests shorten a second (in a process of their own, through
// kPacingSecondVariable); a stop request cuts a pause short.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace cvd::receiver {

// Milliseconds that the pauses of a receiver process count as a second, 1 to 1000; tests set
// it to run the receiver program without waiting out its start. Unset or out of range: 1000.
inline constexpr const char* kPacingSecondVariable = "CVD_PACING_SECOND_MS";

class PacingClock {
 public:
  // The second that kPacingSecondVariable names.
  static std::chrono::milliseconds SecondOfThisProcess();

  explicit PacingClock(std::chrono::milliseconds second = std::chrono::seconds(1))
      : second_(second) {}

  std::int64_t now() const;
  // Waits `seconds` of this clock, or less once interrupt() was called.
  void sleep(int seconds);
  // The same wait, also ended as soon as `done` holds (looked at every few milliseconds of
  // real time): a pause that only gives something time to get ready ends once it is.
  void sleep(int seconds, const std::function<bool()>& done);
  // Cuts the current and every later pause short, until reset().
  void interrupt();
  void reset();

 private:
  const std::chrono::milliseconds second_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
};

}  // namespace cvd::receiver
