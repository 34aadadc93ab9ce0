/*
 * Pings one host with repeated attempts, or many hosts with one request each, over a socket the
 * caller has opened. Both take a tag per request, note the time, send, and then read replies until
 * a fixed deadline, dropping those whose tag or sender does not fit. Ping knows the one tag it
 * waits for; PingMany looks the tag up in a table of open requests. Failed calls go through
 * Report, which keeps the last one and passes each to the sink.
 */
#include <unordered_map>

#include "platform/icmp/icmp_echo.h"

namespace cvd::icmp {
namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

void Report(const ErrorSink& sink, SocketError& last, SocketError error) {
  last = error;
  if (sink) sink(error);
}

// Identifier 0x1234 with sequence 5 gives 0x12340005, so different tags never share a key.
std::uint32_t Key(EchoTag tag) { return std::uint32_t(tag.identifier) << 16 | tag.sequence; }

}  // namespace

PingResult Ping(EchoSocket& socket, in_addr target, const PingOptions& options) {
  PingResult result;
  std::span<const std::uint8_t> data = options.data.empty() ? DefaultEchoData() : options.data;
  for (int attempt = 0; attempt < std::max(options.attempts, 1); ++attempt) {
    // Clears a Failed from the attempt before; the status returned is that of the last attempt.
    result.status = PingStatus::NoReply;
    EchoTag tag = socket.newTag();
    auto sentAt = Clock::now();
    if (int error = socket.send(target, tag, data)) {
      // No reply can carry this attempt's tag, so there is nothing to wait for.
      Report(options.onError, result.lastError, {"sendto()", error});
      continue;
    }
    // Fixed once per attempt, so a stream of foreign replies cannot prolong the wait.
    auto deadline = sentAt + options.timeout;
    for (;;) {
      EchoReply reply;
      SocketError error;
      int got = socket.receive(reply, deadline, error);
      if (got < 0) {
        Report(options.onError, result.lastError, error);
        result.status = PingStatus::Failed;
        break;
      }
      if (got == 0) break;
      // Replies to other requests (earlier attempts, other pingers, other hosts) are ignored.
      if (reply.tag != tag || reply.from.s_addr != target.s_addr) continue;
      result.status = PingStatus::Answered;
      result.localAddress = reply.localAddress;
      result.roundTrip = duration_cast<microseconds>(Clock::now() - sentAt);
      return result;
    }
  }
  return result;
}

MultiPingResult PingMany(EchoSocket& socket, std::span<const in_addr> targets,
                         std::chrono::milliseconds timeout, std::span<const std::uint8_t> data,
                         const ErrorSink& onError) {
  MultiPingResult result;
  result.roundTrips.resize(targets.size());
  if (data.empty()) data = DefaultEchoData();

  // Requests are found again by their tag; a tag repeats only after 65536 requests, so the
  // sender's address decides between targets that share one.
  std::unordered_multimap<std::uint32_t, std::size_t> pending;
  std::vector<Clock::time_point> sentAt(targets.size());
  Clock::time_point lastSend = Clock::now();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EchoTag tag = socket.newTag();
    sentAt[i] = Clock::now();
    if (int error = socket.send(targets[i], tag, data)) {
      Report(onError, result.lastError, {"sendto()", error});
      // The target never enters pending, so its round trip stays empty and the wait does not
      // depend on it.
      continue;
    }
    // Only a request that went out moves the deadline.
    lastSend = sentAt[i];
    pending.emplace(Key(tag), i);
  }

  auto deadline = lastSend + timeout;
  while (!pending.empty()) {
    EchoReply reply;
    SocketError error;
    int got = socket.receive(reply, deadline, error);
    if (got < 0) {
      Report(onError, result.lastError, error);
      result.waitFailed = true;
      break;
    }
    if (got == 0) break;
    auto [first, last] = pending.equal_range(Key(reply.tag));
    for (auto it = first; it != last; ++it) {
      std::size_t i = it->second;
      if (targets[i].s_addr != reply.from.s_addr) continue;
      result.roundTrips[i] = duration_cast<microseconds>(Clock::now() - sentAt[i]);
      // A second copy of the reply finds no entry and cannot overwrite the time. Erasing ends the
      // iterator's validity, so the loop must stop here.
      pending.erase(it);
      break;
    }
  }
  return result;
}

}  // namespace cvd::icmp
