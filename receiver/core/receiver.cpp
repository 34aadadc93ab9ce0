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
  // A stop asked for from here on, at any moment of the start, is kept: the start goes to
  // the stop without starting what is left, and its pauses end at once.
  running_.store(true);
  clock_.reset();

  log_.write(LogWhen::Info, kTagTrapSink, 180, "Starting TrapSink\n");
  if (ReadConfigFile(config_.installDir, config_, log_) != kStatusSuccess) {
    log_.write(LogWhen::Always, kTagTrapSink, 183, "Read Config failed\n");
    return kStatusConfigFailed;
  }
  // Lines of what is given up are written in time from here to the stop.
  std::optional<DropReportTicker> ticker(std::in_place);
  // The trap port is bound before anything slow (the MIB store, the threads' start), so that
  // traps sent while the receiver starts, or restarts, wait in the system's buffer until the
  // trap thread reads them. A port that is taken is left to the trap thread, which ends on it.
  // The queue and the database action thread are the only parts that a stop may have to leave
  // to a thread still inside a database call: they live on the heap, so that they can be left
  // with it (see the stop).
  auto queue = std::make_unique<ActionQueue>(queueBound_);
  TrapThread rxTraps(config_, log_, *queue, clock_, snmp::kDatagramQueueBound);
  rxTraps.openPort();
  // Nothing of the start waits for the database: the supervising jobs' thread, which waits for
  // it as it must, writes the store's trap definitions from now on, before its first pass.
  SupervisionPasses jobs(runHooks_.makeSupervisionJobs
                             ? runHooks_.makeSupervisionJobs(config_, log_)
                             : std::unique_ptr<SupervisionJobs>());
  if (config_.kxw != 0 && runHooks_.loadMibs) {
    std::unique_ptr<_MIB_LIST> loaded;
    runHooks_.loadMibs(config_, log_, loaded);
    store_ = std::move(loaded);
    if (!store_) {
      log_.write(LogWhen::Always, kTagTrapSink, 188, "Reading MIBS failed.\n");
    } else if (runHooks_.writeTrapDefinitions) {
      jobs.runFirst([write = runHooks_.writeTrapDefinitions, &config = config_, store = store_,
                     &log = log_](const StopWait& wait) { write(config, *store, log, wait); });
    }
  }
  log_.write(LogWhen::Always, kTagTrapSink, 190,
             "TrapSink Initialization done...Starting Threads.\n");

  rxTraps.setStore(store_.get());
  auto dbAction = std::make_unique<DbActionThread>(config_, log_, *queue, clock_, hooks_);
  std::unique_ptr<WorkerThread> rxSysLog;
  if (runHooks_.makeSyslogThread)
    rxSysLog = runHooks_.makeSyslogThread(config_, log_, *queue, clock_);
  std::array<ThreadEntry, 4> threads = {{{"RxTraps", &rxTraps},
                                         {"RxSysLog", rxSysLog.get()},
                                         {"DbAction", dbAction.get()},
                                         {"Viewer", viewer_}}};

  // Each thread is given up to its pause to get ready (connected, listening) before the next
  // starts, and no longer than it takes: the trap thread reads from the moment the database
  // thread takes items, a fraction of a second after the start instead of thirteen. A thread
  // is started only while the run goes on; a stop ends the pause in progress.
  auto readyOrEnded = [](const WorkerThread& thread) {
    return [&thread] { return thread.ready() || thread.exitCode() != win32::kStillActive; };
  };
  auto startAndPause = [&](WorkerThread& thread, int seconds) {
    if (!running_.load() || !thread.start()) return false;
    clock_.sleep(seconds, readyOrEnded(thread));
    return true;
  };
  bool started = startAndPause(*dbAction, 10);
  if (started && viewer_ != nullptr) started = startAndPause(*viewer_, 2);
  if (started) started = startAndPause(rxTraps, 1);
  // Syslog comes in only on the event side, and only while the trap side is off.
  if (started && rxSysLog && config_.kxw == 0 && config_.qww != 0 && config_.syslog != 0)
    started = startAndPause(*rxSysLog, 1);
  if (started) {
    const std::uintmax_t rotationLimit = static_cast<std::uintmax_t>(config_.logSizeKb) * 1024;
    const std::string backup = StringPrintf("%s.bak", config_.logFile);
    clock_.sleep(kSupervisionSeconds);
    jobs.start(clock_.now());
    if (running_.load()) ReportReceiverEvent(eventlog::kInformation, kEventReceiverStarted, "");

    while (running_.load()) {
      clock_.sleep(kSupervisionSeconds);
      if (running_.load()) jobs.runDue(clock_.now());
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
  // held again), and so is a pass of the supervising jobs (the trap definitions' writer
  // among them): the stop ends in its bound whatever the database does, and so does the
  // process that runs the receiver, soon after.
  const auto stopBegan = std::chrono::steady_clock::now();
  running_.store(false);
  jobs.end();
  rxTraps.requestStop();
  if (rxSysLog) rxSysLog->requestStop();
  rxTraps.join();
  if (rxSysLog) rxSysLog->join();
  // A stop during the start may come before the trap thread read anything.
  if (!rxTraps.started()) rxTraps.closePort();
  if (!dbAction->stopWithin()) {
    static_cast<void>(dbAction.release());
    static_cast<void>(queue.release());
  }
  switch (jobs.stop(stopBegan + hooks_.waits.drainAtStop + hooks_.waits.stopMargin)) {
    case SupervisionPasses::Left::kNothing:
      break;
    case SupervisionPasses::Left::kFirstWork:
      log_.write(LogWhen::Always, kTagTrapSink, 246,
                 "The trap definitions are not all written by the end of the stop; their writer "
                 "is left running.\n");
      break;
    case SupervisionPasses::Left::kPass:
      log_.write(LogWhen::Always, kTagTrapSink, 245,
                 "The maintenance pass has not ended by the end of the stop; it is left "
                 "running.\n");
      break;
  }
  if (viewer_ != nullptr) viewer_->stopAndJoin();
  ticker.reset();
  DropReport::FlushAll();
  log_.write(LogWhen::Always, kTagTrapSink, 250, "Stopped TrapSink\n");
  return kStatusStopped;
}

}  // namespace cvd::receiver
