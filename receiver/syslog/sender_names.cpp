/*
 * Answers a caller at once with the cached name of an address, or with the address itself, and
 * leaves the resolving to one background thread started for the first unknown address. name()
 * stores a pending entry and queues the address; run() takes it from the queue, calls the resolver
 * and replaces the entry with the result. One mutex guards the entries, the queue, the counter and
 * the stop flag, and the condition variable wakes the thread for new work or for the end.
 */
#include "receiver/syslog/sender_names.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace cvd::receiver {

namespace {

// Addresses kept at most, and lookups waiting at most: a flood of forged senders costs
// bounded memory (beyond the bound an address is simply asked for again later).
constexpr std::size_t kMostEntries = 4096;
constexpr std::size_t kMostWaiting = 256;

}  // namespace

std::string ReverseLookup(const std::string& address) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return {};
  char host[NI_MAXHOST] = {};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr,
                  0, NI_NAMEREQD) != 0) {
    return {};
  }
  return host;
}

SenderNames::SenderNames(Resolver resolver, std::chrono::seconds keepFailures)
    : resolver_(std::move(resolver)), keepFailures_(keepFailures) {}

SenderNames::~SenderNames() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::string SenderNames::name(const std::string& address) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  if (auto found = entries_.find(address); found != entries_.end()) {
    const Entry& entry = found->second;
    if (!entry.name.empty()) return entry.name;
    // A pending lookup is not queued twice, and a failure younger than keepFailures_ is answered
    // with the address; an older one falls through and is queued again.
    if (entry.pending || now - entry.at < keepFailures_) return address;
  }
  if (stopping_ || waiting_.size() >= kMostWaiting) return address;
  // This drops pending entries too; run() puts each back when its lookup ends.
  if (entries_.size() >= kMostEntries) entries_.clear();
  entries_[address] = Entry{{}, now, true};
  waiting_.push_back(address);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      entries_.erase(address);
      waiting_.pop_back();
      return address;
    }
  }
  changed_.notify_all();
  return address;
}

std::size_t SenderNames::lookups() const {
  std::lock_guard lock(mutex_);
  return lookups_;
}

void SenderNames::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    const std::string address = std::move(waiting_.front());
    waiting_.pop_front();
    // The resolver runs without the mutex, so name() can still answer during a slow lookup.
    lock.unlock();
    std::string found;
    try {
      found = resolver_(address);
    } catch (...) {
      found.clear();
    }
    lock.lock();
    entries_[address] = Entry{std::move(found), std::chrono::steady_clock::now(), false};
    ++lookups_;
  }
}

}  // namespace cvd::receiver
