#include "libs/eventfeed/event_feed.h"

namespace cvd::eventfeed {

void TimedPacer::pause(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, period, [this] { return interrupted_; });
}

void TimedPacer::interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  wake_.notify_all();
}

void TimedPacer::reset() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
}

EventFeed::EventFeed(std::string source, std::unique_ptr<Pacer> pacer, std::size_t poolSlots)
    : source_(std::move(source)),
      pacer_(pacer ? std::move(pacer) : std::make_unique<TimedPacer>()),
      poolSlots_(poolSlots) {}

EventFeed::~EventFeed() { stop(); }

int EventFeed::start(std::int32_t startTime) {
  stop();
  int result = kFeedStarted;
  try {
    env_ = std::make_unique<db::Environment>();
    connection_ = std::make_unique<db::Connection>(*env_, source_, kLoginTimeout);
    // A server that restarts under the feed: the connection is made again with growing waits
    // and the row query prepared again, and the next cycle reads on from the watermark.
    connection_->reconnectWhenLost(reconnectWaits_);
  } catch (const db::DbError&) {
    connection_.reset();
    result = kFeedNoConnection;
  }
  queue_ = std::make_unique<EventQueue>(poolSlots_);
  poller_ = std::make_unique<EventPoller>(connection_.get(), *queue_, startTime);
  if (result == kFeedStarted && !poller_->prepare()) result = kFeedNoStatement;
  if (result == kFeedStarted && poolSlots_ > 0 && !queue_->hasPoolBlock()) result = kFeedNoPool;
  running_ = true;
  pacer_->reset();
  thread_ = thread::StartThread([this] { return poll(); });
  if (!thread_) {
    running_ = false;
    if (result == kFeedStarted) result = kFeedNoConnection;
  }
  return result;
}

long EventFeed::poll() {
  while (running_) {
    poller_->runCycle(running_);
    if (!running_) break;
    pacer_->pause(kPollPeriod);
  }
  return 0;
}

void EventFeed::stop() {
  running_ = false;
  pacer_->interrupt();
  // Waiting for the body's end is not enough: the thread still unwinds after it (its
  // thread-local blocks, among them those of the database driver). Dropping the handle of an
  // ended thread joins it, so nothing of the feed runs once stop() returns.
  if (thread_) thread_->wait();
  thread_.reset();
  poller_.reset();
  connection_.reset();
  env_.reset();
  queue_.reset();
}

}  // namespace cvd::eventfeed
