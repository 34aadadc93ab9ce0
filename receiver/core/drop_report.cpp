#include "receiver/core/drop_report.h"

#include <algorithm>
#include <vector>

namespace cvd::receiver {

namespace {

// How often the ticker reads the reports' sources when no line is due sooner.
constexpr auto kSourcePoll = std::chrono::milliseconds(250);
constexpr auto kShortestWait = std::chrono::milliseconds(10);

// Every report alive, for the ticker and the stop. A report leaves before anything of it goes,
// and ticking holds the lock, so a report is never ticked while it is being destroyed.
struct Registry {
  std::mutex mutex;
  std::vector<DropReport*> reports;
};

Registry& Reports() {
  static Registry* registry = new Registry;  // outlives every report, also those of statics
  return *registry;
}

}  // namespace

std::chrono::milliseconds DropReportInterval() {
  return kDropReportSeconds * PacingClock::SecondOfThisProcess();
}

DropReport::DropReport(const ReceiverLog& log, const char* tag, int line, std::string format,
                       std::chrono::milliseconds interval, Clock clock)
    : log_(log),
      tag_(tag),
      line_(line),
      format_(std::move(format)),
      interval_(interval),
      clock_(std::move(clock)) {
  Registry& registry = Reports();
  std::lock_guard lock(registry.mutex);
  registry.reports.push_back(this);
}

DropReport::~DropReport() {
  {
    Registry& registry = Reports();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.reports, this);
  }
  flush();
}

bool DropReport::countLocked(std::uint64_t count, TimePoint now) {
  untold_ += count;
  total_ += count;
  return !told_ || now - lastLine_ >= interval_;
}

bool DropReport::add(std::uint64_t count) {
  if (count == 0) return false;
  const TimePoint at = now();
  std::unique_lock lock(mutex_);
  if (!countLocked(count, at)) return false;
  writeLocked(lock, at);
  return true;
}

void DropReport::setSource(Source source) {
  // Not while the reports are ticked: a source taken away is never read after this returns.
  std::lock_guard ticking(Reports().mutex);
  std::lock_guard lock(mutex_);
  source_ = std::move(source);
  sourceSeen_ = 0;
}

void DropReport::readSource(TimePoint at) {
  Source source;
  {
    std::lock_guard lock(mutex_);
    source = source_;
  }
  if (!source) return;
  // Read outside the lock: a producer's add() never waits for a look at the kernel.
  const std::optional<std::uint64_t> value = source();
  std::lock_guard lock(mutex_);
  if (!value || *value <= sourceSeen_) return;
  countLocked(*value - sourceSeen_, at);
  sourceSeen_ = *value;
}

DropReport::TimePoint DropReport::tick() {
  const TimePoint at = now();
  readSource(at);
  std::unique_lock lock(mutex_);
  if (untold_ == 0) return TimePoint::max();
  if (told_ && at - lastLine_ < interval_) return lastLine_ + interval_;
  writeLocked(lock, at);
  return TimePoint::max();
}

void DropReport::flush() {
  const TimePoint at = now();
  readSource(at);
  std::unique_lock lock(mutex_);
  if (untold_ > 0) writeLocked(lock, at);
}

std::uint64_t DropReport::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void DropReport::writeLocked(std::unique_lock<std::mutex>& lock, TimePoint at) {
  const unsigned long long count = untold_;
  untold_ = 0;
  lastLine_ = at;
  told_ = true;
  lock.unlock();
  // Written outside the lock: in a storm the producers must not wait for the log file.
  log_.write(LogWhen::Always, tag_, line_, StringPrintf(format_.c_str(), count));
}

DropReport::TimePoint DropReport::TickAll() {
  Registry& registry = Reports();
  std::lock_guard lock(registry.mutex);
  TimePoint next = TimePoint::max();
  for (DropReport* report : registry.reports) next = std::min(next, report->tick());
  return next;
}

void DropReport::FlushAll() {
  Registry& registry = Reports();
  std::lock_guard lock(registry.mutex);
  for (DropReport* report : registry.reports) report->flush();
}

DropReportTicker::DropReportTicker()
    : thread_([] {
        const auto due = DropReport::TickAll();
        // The next tick comes by the next look at the sources; reports on a clock of their own
        // (tests) give times of that clock, which are never waited for to the letter.
        const auto now = std::chrono::steady_clock::now();
        return std::clamp(due, now + kShortestWait, now + kSourcePoll);
      }) {}

}  // namespace cvd::receiver
