// The console event feed: a thread that polls EventTrap every 5 seconds and queues each new,
// unacknowledged row for the console, which takes them one at a time. A database server that
// restarts or stops under a running feed costs no row: the connection is made again with
// growing waits, and the next cycle reads on from the watermark.
//
//   EventFeed feed("cvddb");
//   int result = feed.start(startTime);     // kFeedStarted, kFeedNoConnection, ...
//   while (auto event = feed.queue().takeOldest()) show(*event);
//   feed.stop();                            // returns once the thread has ended
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "db/odbc/database.h"
#include "libs/eventfeed/event_poller.h"
#include "libs/eventfeed/event_queue.h"
#include "platform/thread/thread_handle.h"

namespace cvd::eventfeed {

// Results of start(), as the console reads them.
inline constexpr int kFeedStarted = 2000;
inline constexpr int kFeedNoPool = 1005;
inline constexpr int kFeedNoConnection = 2007;
inline constexpr int kFeedNoStatement = 2008;

inline constexpr std::chrono::milliseconds kPollPeriod{5000};
inline constexpr std::chrono::seconds kLoginTimeout{5};

// The pause between polling cycles. The feed's own waits on a condition that stop() wakes;
// tests put in one that they step by hand.
class Pacer {
 public:
  virtual ~Pacer() = default;
  // Waits out the period; returns early once interrupt() was called.
  virtual void pause(std::chrono::milliseconds period) = 0;
  virtual void interrupt() = 0;
  // Makes the pacer usable again after an interrupt, before a new thread starts.
  virtual void reset() = 0;
};

class TimedPacer : public Pacer {
 public:
  void pause(std::chrono::milliseconds period) override;
  void interrupt() override;
  void reset() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;
};

class EventFeed {
 public:
  // `source`: the data source (or connection string) of the event database.
  explicit EventFeed(std::string source, std::unique_ptr<Pacer> pacer = nullptr,
                     std::size_t poolSlots = kPoolSlots);
  ~EventFeed();
  EventFeed(const EventFeed&) = delete;
  EventFeed& operator=(const EventFeed&) = delete;

  // Connects, makes the queue and starts the polling thread, which delivers rows with
  // EventTime >= startTime. A feed that runs is stopped first. The thread starts even when
  // the connection failed; it then finds nothing until stop().
  int start(std::int32_t startTime);
  // Clears the run flag, wakes and joins the thread, drops the connection and every queued
  // record. Safe to call on a stopped feed.
  void stop();

  bool running() const { return running_.load(); }
  // The polling thread's exit code: win32::kStillActive while it runs, 0 once stopped (and
  // before the first start).
  long threadExitCode() const { return thread_ ? thread_->exitCode() : 0; }
  // The queue of the running feed; nullptr while stopped.
  EventQueue* queue() const { return queue_.get(); }
  // The waits between attempts to connect again after the server dropped the connection,
  // for the feeds started from now on (tests shorten them).
  void setReconnectWaits(db::ReconnectWaits waits) { reconnectWaits_ = waits; }

 private:
  long poll();

  std::string source_;
  std::unique_ptr<Pacer> pacer_;
  std::size_t poolSlots_;
  db::ReconnectWaits reconnectWaits_;
  std::atomic<bool> running_{false};
  std::unique_ptr<db::Environment> env_;
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<EventQueue> queue_;
  std::unique_ptr<EventPoller> poller_;
  // The running polling thread; joined and dropped by stop().
  std::unique_ptr<thread::ThreadHandle> thread_;
};

}  // namespace cvd::eventfeed
