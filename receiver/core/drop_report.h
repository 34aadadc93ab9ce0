// Counts what a path of the receiver had to give up (dropped items, refused datagrams and
// requests) and writes it to the log as it happens without letting a storm flood the log: the
// first one after a quiet interval is written at once; what follows within the interval is
// written as one line with its number when the interval ends, even when nothing more comes;
// flush() writes what is still untold (the receiver's stop flushes every report). So the
// numbers of a report's lines add up to everything it counted, at most one line an interval.
//
// Every report alive in the process can be ticked and flushed together: the receiver runs a
// DropReportTicker that ticks them in time while it runs, and flushes them at its stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "receiver/core/pacing_clock.h"
#include "receiver/core/periodic_thread.h"
#include "receiver/core/receiver_log.h"

namespace cvd::receiver {

// A report writes at most one line in this many seconds of the receiver's pacing clock (so a
// test that shortens the pacing second shortens the interval with it).
inline constexpr int kDropReportSeconds = 10;
// kDropReportSeconds of this process's pacing second.
std::chrono::milliseconds DropReportInterval();

class DropReport {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;
  // A counter kept elsewhere that only grows (a socket's drops in the kernel, a queue's);
  // nothing when it cannot be read now.
  using Source = std::function<std::optional<std::uint64_t>()>;

  // `format` holds one %llu for the number since the last line, e.g.
  // "Dropped %llu traps: the action queue is full.\n". `clock` (tests) replaces the
  // steady clock.
  DropReport(const ReceiverLog& log, const char* tag, int line, std::string format,
             std::chrono::milliseconds interval = DropReportInterval(), Clock clock = {});
  ~DropReport();
  DropReport(const DropReport&) = delete;
  DropReport& operator=(const DropReport&) = delete;

  // Counts `count` more. True when this call wrote the report's line (the first drop after a
  // quiet interval), so that a caller can write a line of detail at the same rate.
  bool add(std::uint64_t count = 1);
  // Counts what `source` grew by since the last look, at each tick and flush. Set it once
  // what it reads exists; it is read until the report ends or another source (an empty one
  // before what it reads goes) takes its place. Not to be called from a source.
  void setSource(Source source);
  // Reads the source and writes the untold number once the interval since the last line has
  // passed. Returns when the report has a line due next (TimePoint::max() when nothing is
  // untold).
  TimePoint tick();
  // Reads the source and writes whatever is untold now.
  void flush();
  // Everything counted so far.
  std::uint64_t total() const;

  // tick() of every report alive; returns the earliest time a line is due.
  static TimePoint TickAll();
  // flush() of every report alive.
  static void FlushAll();

 private:
  TimePoint now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }
  // Counts under the lock; true when the line is due at once (nothing written in the last
  // interval).
  bool countLocked(std::uint64_t count, TimePoint now);
  // Counts what the source grew by.
  void readSource(TimePoint now);
  // Takes the untold number and writes its line outside the lock.
  void writeLocked(std::unique_lock<std::mutex>& lock, TimePoint now);

  const ReceiverLog& log_;
  const char* const tag_;
  const int line_;
  const std::string format_;
  const std::chrono::milliseconds interval_;
  const Clock clock_;
  mutable std::mutex mutex_;
  Source source_;
  std::uint64_t sourceSeen_ = 0;
  std::uint64_t untold_ = 0;
  std::uint64_t total_ = 0;
  TimePoint lastLine_{};
  bool told_ = false;
};

// Ticks every report while it lives, waking when the next line is due (and at least a few
// times a second, to read the reports' sources).
class DropReportTicker {
 public:
  DropReportTicker();

 private:
  PeriodicThread thread_;
};

}  // namespace cvd::receiver
