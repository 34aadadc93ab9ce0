/*
 * Carries datagrams from the pushing thread to the fetching ones through a bounded deque, and
 * their byte buffers back the other way. A push appends under mutex_ and signals nonEmpty_ once
 * the lock is released; the waiting calls share WaitLocked, which returns with the lock still
 * held, so the caller takes from the front before another thread can. GiveBack and TakeBuffers
 * work on spare_ under spareMutex_ alone, and no call holds both mutexes.
 */
#include "snmp/datagram_queue.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

namespace cvd::snmp {

bool DatagramQueue::Push(SnmpDatagram datagram) {
  {
    std::lock_guard lock(mutex_);
    if (datagrams_.size() >= bound_) {
      dropped_.fetch_add(1, std::memory_order_release);
      return false;
    }
    datagrams_.push_back(std::move(datagram));
  }
  nonEmpty_.notify_all();
  return true;
}

std::size_t DatagramQueue::PushAll(std::vector<SnmpDatagram>& datagrams) {
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto& datagram : datagrams) {
      // The lock is held for the whole run, so no room opens up midway: with bound 3 and two
      // waiting, a run of four queues its first and drops the other three.
      if (datagrams_.size() >= bound_) {
        ++dropped;
      } else {
        datagrams_.push_back(std::move(datagram));
      }
    }
    if (dropped > 0) dropped_.fetch_add(dropped, std::memory_order_release);
  }
  if (dropped < datagrams.size()) nonEmpty_.notify_all();
  datagrams.clear();
  return dropped;
}

std::optional<SnmpDatagram> DatagramQueue::Pop() {
  std::lock_guard lock(mutex_);
  if (datagrams_.empty()) return std::nullopt;
  SnmpDatagram oldest = std::move(datagrams_.front());
  datagrams_.pop_front();
  return oldest;
}

bool DatagramQueue::WaitLocked(std::unique_lock<std::mutex>& lock, std::int32_t timeoutMs) {
  // Tested before aborted_, so a datagram queued before this call is still handed out after Abort.
  if (!datagrams_.empty()) return true;
  auto ready = [this] { return !datagrams_.empty() || aborted_; };
  if (timeoutMs < 0) {
    nonEmpty_.wait(lock, ready);
  } else if (!nonEmpty_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  // A wait that Abort ended hands out nothing, even when a datagram came meanwhile.
  return !aborted_;
}

std::optional<SnmpDatagram> DatagramQueue::Wait(std::int32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!WaitLocked(lock, timeoutMs)) return std::nullopt;
  SnmpDatagram oldest = std::move(datagrams_.front());
  datagrams_.pop_front();
  return oldest;
}

std::size_t DatagramQueue::WaitAll(std::deque<SnmpDatagram>& datagrams, std::size_t most,
                                   std::int32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  if (most == 0 || !WaitLocked(lock, timeoutMs)) return 0;
  // Swapped only into an empty deque, or the caller's earlier datagrams would end up in the queue.
  if (datagrams.empty() && datagrams_.size() <= most) {
    datagrams.swap(datagrams_);  // the usual case: the whole run changes hands at once
    return datagrams.size();
  }
  const std::size_t taken = std::min(most, datagrams_.size());
  auto end = datagrams_.begin() + static_cast<std::ptrdiff_t>(taken);
  std::move(datagrams_.begin(), end, std::back_inserter(datagrams));
  datagrams_.erase(datagrams_.begin(), end);
  return taken;
}

void DatagramQueue::Abort() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex: a waiter between testing its condition and falling asleep would
    // otherwise miss the notification.
    aborted_ = true;
  }
  nonEmpty_.notify_all();
}

void DatagramQueue::GiveBack(std::deque<SnmpDatagram>& datagrams) {
  {
    std::lock_guard lock(spareMutex_);
    for (SnmpDatagram& datagram : datagrams) {
      if (spare_.size() >= kSpareBuffers) break;
      const std::size_t capacity = datagram.data.capacity();
      if (capacity > 0 && capacity <= kSpareBufferBytes) spare_.push_back(std::move(datagram.data));
    }
  }
  datagrams.clear();
}

void DatagramQueue::TakeBuffers(std::vector<std::vector<std::uint8_t>>& buffers, std::size_t most) {
  std::lock_guard lock(spareMutex_);
  const std::size_t taken = std::min(most, spare_.size());
  // Taken from the back, so the erase below shifts no remaining buffer.
  auto first = spare_.end() - static_cast<std::ptrdiff_t>(taken);
  std::move(first, spare_.end(), std::back_inserter(buffers));
  spare_.erase(first, spare_.end());
}

}  // namespace cvd::snmp
