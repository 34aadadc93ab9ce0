// The names of syslog senders by address. A name is looked up once per address, on a thread of
// its own, and kept; a failed lookup is kept too, for a while, before it is tried again. The
// receive thread never waits for a name server: until the name of a new sender is known, its
// messages carry its address.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace cvd::receiver {

// The host name of a dotted IPv4 address, or nothing when it has none (the system resolver).
std::string ReverseLookup(const std::string& address);

class SenderNames {
 public:
  using Resolver = std::function<std::string(const std::string& address)>;

  explicit SenderNames(Resolver resolver = ReverseLookup,
                       std::chrono::seconds keepFailures = std::chrono::minutes(10));
  // Waits for a lookup in progress.
  ~SenderNames();
  SenderNames(const SenderNames&) = delete;
  SenderNames& operator=(const SenderNames&) = delete;

  // The name known for the address, else the address itself (asking for a lookup when none
  // was made or a failure has been kept long enough). Never waits for a lookup.
  std::string name(const std::string& address);
  // Lookups finished so far.
  std::size_t lookups() const;

 private:
  struct Entry {
    std::string name;  // empty: the lookup failed
    std::chrono::steady_clock::time_point at;
    bool pending = false;
  };
  void run();

  const Resolver resolver_;
  const std::chrono::seconds keepFailures_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Entry> entries_;
  std::deque<std::string> waiting_;
  std::size_t lookups_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace cvd::receiver
