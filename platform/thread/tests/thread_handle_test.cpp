/*
 * Starts threads through StartThread and checks what the handle reports while a body runs, after
 * it returns or throws, and after an early close. Promises hold a body at a known point, so the
 * running state is seen without relying on timing. The priority test compares nice values by
 * thread id, inside the body and in the caller.
 */
#include "platform/thread/thread_handle.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace cvd::thread {
namespace {

using namespace std::chrono_literals;

TEST(ThreadHandle, ReadsStillActiveUntilTheBodyReturnsItsCode) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto handle = StartThread([released] {
    released.wait();
    return 42L;
  });
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->exitCode(), win32::kStillActive);
  // Must time out, because the body stays blocked until `release` is set below.
  EXPECT_EQ(handle->wait(20ms), win32::kWaitTimeout);
  release.set_value();
  EXPECT_EQ(handle->wait(), win32::kWaitObject0);
  EXPECT_EQ(handle->exitCode(), 42);
  // The end stays signalled after one wait has seen it, so a zero-length wait succeeds too.
  EXPECT_EQ(handle->wait(0ms), win32::kWaitObject0);
}

TEST(ThreadHandle, ABodyThatThrowsEndsAsAborted) {
  auto handle = StartThread([]() -> long { throw std::runtime_error("lost"); });
  ASSERT_EQ(handle->wait(), win32::kWaitObject0);
  EXPECT_EQ(handle->exitCode(), win32::kErrorProcessAborted);
}

TEST(ThreadHandle, ClosingARunningThreadLetsItRunToItsEnd) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Shared with the body, so the promise outlives this test if the detached thread is still inside
  // set_value().
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> finishedFuture = finished->get_future();
  auto handle = StartThread([released, finished] {
    released.wait();
    finished->set_value();
    return 0L;
  });
  handle.reset();  // closed while it runs
  release.set_value();
  EXPECT_EQ(finishedFuture.wait_for(10s), std::future_status::ready);
}

TEST(ThreadHandle, LowestPriorityTouchesOnlyTheCallingThread) {
  int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  std::atomic<int> inside{0};
  auto handle = StartThread([&] {
    LowerThreadPriority();
    inside = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return 0L;
  });
  ASSERT_EQ(handle->wait(), win32::kWaitObject0);
  EXPECT_EQ(inside.load(), 19);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), before);
}

}  // namespace
}  // namespace cvd::thread
