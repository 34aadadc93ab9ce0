#include "receiver/core/receiver.h"

#include <array>
#include <memory>
#include <optional>

#include "platform/eventlog/event_log.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/config_file.h"
#include "receiver/core/drop_report.h"
#include "receiver/core/supervision_passes.h"
#include "receiver/core/trap_thread.h"

namespace cvd::receiver {

namespace {

constexpr int kSupervisionSeconds = 5;

// The worker threads in the order the supervision checks them. The syslog and viewer threads
// belong to components of their own; their entries stay empty when those are absent.
struct ThreadEntry {
  const char* name;
  WorkerThread* thread;
};

}  // namespace

void Receiver::requestStop() {
  running_.store(false);
  clock_.interrupt();
}

int Receiver::run(char* installDir) {
  if (installDir == nullptr) return kStatusNoDirectory;
  if (int identity = ReadHostIdentity(config_); identity != kStatusSuccess) return identity;
  if (installDir[0] == '\0') {
    installDir[0] = '.';
    installDir[1] = '\0';
  }
  CopyField(config_.installDir, installDir);
  std::string logFile = std::string(config_.installDir) + "/" + kLogFileName;
  CopyField(config_.logFile, logFile.c_str());
  log_.setFile(config_.logFile);
  clock_.reset();

  log_.write(LogWhen::Info, kTagTrapSink, 180, "Starting TrapSink\n");
  if (ReadConfigFile(config_.installDir, config_, log_) != kStatusSuccess) {
    log_.write(LogWhen::Always, kTagTrapSink, 183, "Read Config failed\n");
    return kStatusConfigFailed;
  }
  // Lines of what is given up are written in time from here to the stop.
  std::optional<DropReportTicker> ticker(std::in_place);
  // The trap port is bound before anything slow (the MIB store, the database), so that traps
  // sent while the receiver starts, or restarts, wait in the system's buffer until the trap
  // thread reads them. A port that is taken is left to the trap thread, which ends on it.
  // The queue and the database action thread are the only parts that a stop may have to leave
  // to a thread still inside a database call: they live on the heap, so that they can be left
  // with it (see the stop).
  auto queue = std::make_unique<ActionQueue>(queueBound_);
  TrapThread rxTraps(config_, log_, *queue, clock_, snmp::kDatagramQueueBound);
  rxTraps.openPort();
  DbActionHooks hooks = hooks_;
  if (config_.kxw != 0 && runHooks_.loadMibs) {
    const int mibs = runHooks_.loadMibs(config_, log_, store_);
    if (!store_) {
      log_.write(LogWhen::Always, kTagTrapSink, 188, "Reading MIBS failed.\n");
    } else if (mibs != kStatusSuccess && runHooks_.writeTrapDefinitions) {
      // The store names traps from now on; its definitions go into the database as soon as
      // the database action thread is connected.
      log_.write(LogWhen::Always, kTagTrapSink, 189,
                 "The trap definitions go into the database once it can be reached.\n");
      auto pending = std::make_shared<bool>(true);
      hooks.connected = [this, pending, first = hooks_.connected](db::Connection& connection) {
        if (first) first(connection);
        if (!*pending) return;
        *pending = false;
        runHooks_.writeTrapDefinitions(connection, *store_, log_);
      };
    }
  }
  log_.write(LogWhen::Always, kTagTrapSink, 190,
             "TrapSink Initialization done...Starting Threads.\n");

  rxTraps.setStore(store_.get());
  auto dbAction = std::make_unique<DbActionThread>(config_, log_, *queue, clock_, std::move(hooks));
  std::unique_ptr<WorkerThread> rxSysLog;
  if (runHooks_.makeSyslogThread)
    rxSysLog = runHooks_.makeSyslogThread(config_, log_, *queue, clock_);
  std::array<ThreadEntry, 4> threads = {{{"RxTraps", &rxTraps},
                                         {"RxSysLog", rxSysLog.get()},
                                         {"DbAction", dbAction.get()},
                                         {"Viewer", viewer_}}};

  // Each thread is given up to its pause to get ready (connected, listening) before the next
  // starts, and no longer than it takes: the trap thread reads from the moment the database
  // thread takes items, a fraction of a second after the start instead of thirteen.
  auto readyOrEnded = [](const WorkerThread& thread) {
    return [&thread] { return thread.ready() || thread.exitCode() != win32::kStillActive; };
  };
  running_.store(true);
  bool started = dbAction->start();
  if (started) {
    clock_.sleep(10, readyOrEnded(*dbAction));
    if (viewer_ != nullptr) started = viewer_->start();
  }
  if (started) {
    if (viewer_ != nullptr) clock_.sleep(2, readyOrEnded(*viewer_));
    started = rxTraps.start();
  }
  if (started) clock_.sleep(1, readyOrEnded(rxTraps));
  // Syslog comes in only on the event side, and only while the trap side is off.
  if (started && rxSysLog && config_.kxw == 0 && config_.qww != 0 && config_.syslog != 0) {
    started = rxSysLog->start();
    if (started) clock_.sleep(1, readyOrEnded(*rxSysLog));
  }
  std::optional<SupervisionPasses> jobs;
  if (started) {
    const std::uintmax_t rotationLimit = static_cast<std::uintmax_t>(config_.logSizeKb) * 1024;
    const std::string backup = StringPrintf("%s.bak", config_.logFile);
    clock_.sleep(kSupervisionSeconds);
    if (runHooks_.makeSupervisionJobs) {
      if (auto made = runHooks_.makeSupervisionJobs(config_, log_)) jobs.emplace(std::move(made));
    }
    if (jobs) jobs->start(clock_.now());
    ReportReceiverEvent(eventlog::kInformation, kEventReceiverStarted, "");

    while (running_.load()) {
      clock_.sleep(kSupervisionSeconds);
      if (running_.load() && jobs) jobs->runDue(clock_.now());
      for (const ThreadEntry& entry : threads) {
        if (entry.thread == nullptr || !entry.thread->started()) continue;
        if (entry.thread->exitCode() == win32::kStillActive) continue;
        running_.store(false);
        log_.write(LogWhen::Always, kTagTrapSink, 230,
                   StringPrintf("Thread exited %s.\n", entry.name));
        break;
      }
      RotateLog(config_.logFile, backup, rotationLimit);
    }
  }

  // Stop, in the order items flow, so that nothing received is left without being stored or
  // counted: the producers end first, handing on what they still hold, and close their ports;
  // the database thread then stores what waits for a little while and counts the rest; the
  // viewers end last. A database thread that is still inside a call the database does not
  // answer by the end of its wait is left in it, with its queue (it touches nothing of what it
  // held again), and so is a maintenance pass: the stop ends in its bound whatever the
  // database does, and so does the process that runs the receiver, soon after.
  const auto stopBegan = std::chrono::steady_clock::now();
  rxTraps.requestStop();
  if (rxSysLog) rxSysLog->requestStop();
  rxTraps.join();
  if (rxSysLog) rxSysLog->join();
  if (!dbAction->stopWithin()) {
    static_cast<void>(dbAction.release());
    static_cast<void>(queue.release());
  }
  if (jobs && !jobs->stop(stopBegan + hooks_.waits.drainAtStop + hooks_.waits.stopMargin)) {
    log_.write(LogWhen::Always, kTagTrapSink, 245,
               "The maintenance pass has not ended by the end of the stop; it is left "
               "running.\n");
  }
  if (viewer_ != nullptr) viewer_->stopAndJoin();
  ticker.reset();
  DropReport::FlushAll();
  log_.write(LogWhen::Always, kTagTrapSink, 250, "Stopped TrapSink\n");
  return kStatusStopped;
}

}  // namespace cvd::receiver
