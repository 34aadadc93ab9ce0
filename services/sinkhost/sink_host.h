// sinkhost: the program the receiver service runs. It reads the trap manager's settings from
// HKLM\SOFTWARE\Halcyra\Marlowen\Manager, hands them to the receiver and runs it
// (QwrxStartRxer blocks while the receiver runs). The service shell asks it to end when the
// service is stopped (SIGTERM; SIGINT from a terminal): the host stops the receiver, which
// stores or counts what it still holds and writes its last lines, and ends as stopped. A
// return from the receiver without such a request means it stopped by itself: the host tells
// the user of this computer with a network message and ends with a failure code.
#pragma once

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "receiver/core/receiver_log.h"

namespace cvd::services {

inline constexpr char kManagerKey[] = "SOFTWARE\\Halcyra\\Marlowen\\Manager";
inline constexpr char kTagSinkHost[] = "[SINKHOST]";
inline constexpr char kQueryFailedMessage[] = "Error occured while querying registry value\n";
inline constexpr char kNetSendFailedMessage[] = "Net Send failed.\n";
inline constexpr char kStoppedMessage[] =
    "Marlowen Manager service has stopped. Please check trapsinklog.txt file for further details.";

// Exit codes: stopped on request; the install path could not be read; the receiver stopped
// by itself.
inline constexpr int kExitStopped = 0;
inline constexpr int kExitNoInstallPath = 1;
inline constexpr int kExitReceiverStopped = 2;

struct HostSettings {
  std::string installPath;      // KxInstallPath
  std::uint32_t archive = 0;    // Archive
  std::uint32_t purgeDays = 0;  // KxPurgeFreqDays; 0 leaves the receiver its file value
  std::uint32_t ackHours = 0;   // KxAckFreqHours; 0 leaves the receiver its file value
};

// What the host calls outside itself: the receiver's exports and "net send".
struct HostPeers {
  std::function<int(int, int)> setKxwDbInfo;
  std::function<int(bool)> setArchive;
  std::function<int(char*)> startRxer;
  std::function<int()> stopRxer;
  std::function<long(const std::string& destination, const std::string& text)> netSend;
};

// The stop requests of the service (SIGTERM, SIGINT) while the object lives: each is handed
// to `stop` (the receiver's stop), again and again until the object ends.
class StopRequests {
 public:
  explicit StopRequests(std::function<int()> stop);
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  bool requested() const { return requested_.load(); }

 private:
  std::function<int()> stop_;
  sigset_t previousMask_;
  std::atomic<bool> requested_{false};
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  std::thread watcher_;
};

// Reads the settings from the Manager key, logging each value that cannot be read; nullopt
// when the key or the install path cannot be read. Once the install path is known the log
// moves to trapsinklog.txt in that folder.
std::optional<HostSettings> ReadHostSettings(receiver::ReceiverLog& log);

// The whole host: logs first to trapsinklog.txt in the current folder, then in the install
// folder. Returns the process's exit code. Takes SIGTERM and SIGINT as stop requests; the
// caller has started no thread yet (every thread must leave them to the host).
int RunSinkHost(const HostPeers& peers);

}  // namespace cvd::services
