// Datagrams a session received that are not replies (traps, viewer requests), first in first
// out, for the owner to fetch.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "snmp/snmp_ip_address.h"

namespace cvd::snmp {

struct SnmpDatagram {
  SnmpIpAddress sourceAddress;
  std::uint16_t sourcePort = 0;  // host order
  std::uint16_t localPort = 0;   // the session socket it arrived on
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;
};

// Datagrams beyond this many waiting are dropped, as a full socket buffer would drop them:
// a storm that the owner cannot keep up with costs bounded memory.
inline constexpr std::size_t kDatagramQueueBound = 10000;
// Buffers handed back that are kept for datagrams to come, and the largest kept: enough for a
// few receive runs of ordinary traps; a rare large datagram's buffer is freed.
inline constexpr std::size_t kSpareBuffers = 1024;
inline constexpr std::size_t kSpareBufferBytes = 2048;

class DatagramQueue {
 public:
  explicit DatagramQueue(std::size_t bound = kDatagramQueueBound) : bound_(bound) {}
  // Appends the datagram; false (dropped) when `bound` datagrams are waiting.
  bool Push(SnmpDatagram datagram);
  // Appends the datagrams in order under one lock, dropping those beyond the bound; empties
  // `datagrams` and returns how many were dropped.
  std::size_t PushAll(std::vector<SnmpDatagram>& datagrams);
  // The oldest datagram, or nothing when the queue is empty.
  std::optional<SnmpDatagram> Pop();
  // The oldest datagram, waiting up to timeoutMs for one (-1: without limit). Nothing after
  // the time-out or once Abort was called.
  std::optional<SnmpDatagram> Wait(std::int32_t timeoutMs);
  // Up to `most` waiting datagrams, oldest first, appended to `datagrams`, waiting up to
  // timeoutMs for one as Wait does; how many were taken (0 after the time-out or once Abort was
  // called). An owner that takes its datagrams this way pays one lock and at most one wake-up
  // per run of them, not per datagram; `most` keeps what it holds beside the queue small.
  std::size_t WaitAll(std::deque<SnmpDatagram>& datagrams, std::size_t most,
                      std::int32_t timeoutMs);
  // Ends every present and future Wait that has to wait, without a datagram; a datagram
  // already queued is still handed out.
  void Abort();
  // The owner hands back the datagrams it is done with (`datagrams` ends empty): their byte
  // buffers, up to kSpareBuffers of at most kSpareBufferBytes, serve the datagrams received
  // next. A datagram then costs the receiving thread no allocation and the owner no free of
  // memory another thread allocated, which under a storm made both queue up on the
  // allocator's shared lists. The buffers not kept are freed on the caller's thread.
  void GiveBack(std::deque<SnmpDatagram>& datagrams);
  // Moves up to `most` buffers handed back to the end of `buffers` (sizes and contents as
  // they were left: the taker assigns its bytes).
  void TakeBuffers(std::vector<std::vector<std::uint8_t>>& buffers, std::size_t most);
  // Every datagram dropped so far. Counted before the datagrams of the same push are handed
  // out, so an owner that looks after each Pop, Wait or WaitAll has seen every drop before it.
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_acquire); }

 private:
  const std::size_t bound_;
  std::mutex mutex_;
  std::condition_variable nonEmpty_;
  std::deque<SnmpDatagram> datagrams_;
  bool aborted_ = false;
  std::atomic<std::uint64_t> dropped_{0};
  std::mutex spareMutex_;  // apart from mutex_: handing buffers around never holds up a push
  std::vector<std::vector<std::uint8_t>> spare_;

  // True once a datagram waits or the queue was aborted, after waiting up to timeoutMs.
  bool WaitLocked(std::unique_lock<std::mutex>& lock, std::int32_t timeoutMs);
};

}  // namespace cvd::snmp
