#include "platform/thread/thread_handle.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/events/event.h"

namespace cvd::thread {
namespace {

// What the thread and its handle share: the exit code, and the event set when it is final.
struct Outcome {
  std::atomic<long> exitCode{win32::kStillActive};
  events::Event ended = events::Event::Create(true, false);
};

class RunningThread : public ThreadHandle {
 public:
  RunningThread(std::shared_ptr<Outcome> outcome, std::thread thread)
      : outcome_(std::move(outcome)), thread_(std::move(thread)) {}

  ~RunningThread() override {
    if (outcome_->ended.wait(std::chrono::milliseconds(0)) == win32::kWaitObject0) {
      thread_.join();  // it is leaving its body, if it has not left it yet
    } else {
      thread_.detach();  // runs on to its end; the outcome lives as long as it does
    }
  }

  long exitCode() const override { return outcome_->exitCode.load(); }
  long wait(std::chrono::milliseconds timeout) const override {
    return outcome_->ended.wait(timeout);
  }

 private:
  std::shared_ptr<Outcome> outcome_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ThreadHandle> StartThread(std::function<long()> body) {
  auto outcome = std::make_shared<Outcome>();
  std::thread thread;
  try {
    thread = std::thread([outcome, body = std::move(body)] {
      long code = win32::kErrorProcessAborted;
      try {
        code = body();
      } catch (...) {
      }
      outcome->exitCode.store(code);
      outcome->ended.set();
    });
  } catch (const std::system_error&) {
    win32::SetLastError(win32::kErrorOutOfMemory);
    return nullptr;
  }
  return std::make_unique<RunningThread>(std::move(outcome), std::move(thread));
}

void LowerThreadPriority() {
  // On Linux the nice value of a thread id applies to that thread alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

}  // namespace cvd::thread
