#include "services/sinkhost/sink_host.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/registry/registry.h"

namespace cvd::services {
namespace {

using receiver::LogWhen;

constexpr char kLogName[] = "trapsinklog.txt";
// KxInstallPath is read as far as the receiver's own field holds it (511 characters and the
// terminator): a checkout 250 characters long installs its programs 268 deep, past the 260
// bytes a Windows path took.
constexpr std::size_t kInstallPathBytes = 512;
// How often the stop watcher looks for a request, and asks a starting receiver again.
constexpr std::chrono::milliseconds kStopPoll{100};

// A value that cannot be read is logged and stays 0.
std::uint32_t DwordOrZero(const reg::Key& key, const char* name, const receiver::ReceiverLog& log,
                          int line) {
  reg::Value value;
  if (key.query(name, value) == 0)
    if (auto number = value.dword()) return *number;
  log.write(LogWhen::Always, kTagSinkHost, line, kQueryFailedMessage);
  return 0;
}

}  // namespace

std::optional<HostSettings> ReadHostSettings(receiver::ReceiverLog& log) {
  log.setFile(std::filesystem::path(".") / kLogName);
  reg::Key key;
  reg::Value path;
  if (reg::Registry::Machine().openKey(reg::Hive::LocalMachine, kManagerKey, reg::access::kRead,
                                       key) != 0 ||
      key.query("KxInstallPath", path, kInstallPathBytes) != 0 || !path.text()) {
    log.write(LogWhen::Always, kTagSinkHost, 61, kQueryFailedMessage);
    return std::nullopt;
  }
  HostSettings settings;
  settings.installPath = *path.text();
  log.setFile(std::filesystem::path(settings.installPath) / kLogName);
  settings.archive = DwordOrZero(key, "Archive", log, 76);
  settings.purgeDays = DwordOrZero(key, "KxPurgeFreqDays", log, 86);
  settings.ackHours = DwordOrZero(key, "KxAckFreqHours", log, 94);
  return settings;
}

StopRequests::StopRequests(std::function<int()> stop) : stop_(std::move(stop)) {
  // Blocked here before any other thread exists, so that every thread leaves them to the
  // watcher below.
  sigset_t requests;
  sigemptyset(&requests);
  sigaddset(&requests, SIGTERM);
  sigaddset(&requests, SIGINT);
  pthread_sigmask(SIG_BLOCK, &requests, &previousMask_);
  watcher_ = std::thread([this, requests] {
    const timespec poll{0, kStopPoll.count() * 1000000};
    while (!ended_.load()) {
      if (!requested_.load()) {
        if (sigtimedwait(&requests, nullptr, &poll) > 0) requested_.store(true);
        continue;
      }
      // Asked again until the receiver has returned: a request that came while it was still
      // starting is not lost.
      if (stop_) stop_();
      std::unique_lock lock(mutex_);
      endedChanged_.wait_for(lock, kStopPoll, [this] { return ended_.load(); });
    }
  });
}

StopRequests::~StopRequests() {
  {
    // The host ends as soon as the receiver has returned, not at the watcher's next look.
    std::lock_guard lock(mutex_);
    ended_.store(true);
  }
  endedChanged_.notify_all();
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

int RunSinkHost(const HostPeers& peers) {
  StopRequests stops(peers.stopRxer);
  receiver::ReceiverLog log;
  auto settings = ReadHostSettings(log);
  if (!settings) return kExitNoInstallPath;

  peers.setKxwDbInfo(static_cast<int>(settings->purgeDays), static_cast<int>(settings->ackHours));
  peers.setArchive(settings->archive != 0);
  // The receiver may write "." into the buffer for an empty path.
  char installDir[512] = {};
  settings->installPath.copy(installDir, sizeof installDir - 1);
  peers.startRxer(installDir);
  if (stops.requested()) return kExitStopped;

  // Only a receiver that stopped by itself gets here.
  char computer[256] = {};
  if (gethostname(computer, sizeof computer - 1) != 0) return kExitReceiverStopped;
  if (peers.netSend(computer, kStoppedMessage) != 0)
    log.write(LogWhen::Always, kTagSinkHost, 131, kNetSendFailedMessage);
  return kExitReceiverStopped;
}

}  // namespace cvd::services
