// A service program for the tests: test_service <mode> <folder>
//   run           reports running; a stop writes <folder>/handler-ran and ends it cleanly
//   die           reports running and exits with 3 without reporting stopped
//   ignore-stop   reports running and never stops on request
//   stall-stop    reports running; a stop leaves it stop pending for good
//   creep-stop    reports running; a stop leaves it stop pending for good, with a check-point
//                 that grows every 100 ms
//   slow-stop-no-hint reports running; a stop is pending, with no wait hint, for 1.5 s
//   block-handler reports running; its handler never returns
//   never-connect runs without calling the dispatcher
//   exit-early    exits with 1 before calling the dispatcher
// Every mode that runs the main routine writes its arguments to <folder>/args.
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/service/service_dispatcher.h"

using namespace cvd::service;

namespace {

std::string gMode;
std::filesystem::path gFolder;
StatusHandle gStatus = 0;
std::mutex gMutex;
std::condition_variable gChanged;
bool gStopRequested = false;

void Report(std::uint32_t state, std::uint32_t exitCode = 0, std::uint32_t checkPoint = 1,
            std::uint32_t stopWaitHint = 3000) {
  ServiceStatus status;
  status.currentState = state;
  status.controlsAccepted = state == kRunning ? kAcceptStop : 0;
  status.win32ExitCode = exitCode;
  status.checkPoint = state == kRunning || state == kStopped ? 0 : checkPoint;
  status.waitHint = state == kStopPending ? stopWaitHint : 0;
  SetServiceStatus(gStatus, status);
}

void Handler(std::uint32_t control) {
  if (gMode == "block-handler") pause();
  if (control != kControlStop || gMode == "ignore-stop") return;
  if (gMode == "slow-stop-no-hint") {
    // Like the service shells: stop pending with no wait hint, and a stop that takes a while.
    Report(kStopPending, 0, 1, 0);
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      std::lock_guard lock(gMutex);
      gStopRequested = true;
      gChanged.notify_all();
    }).detach();
    return;
  }
  Report(kStopPending);
  if (gMode == "stall-stop") return;
  if (gMode == "creep-stop") {
    std::thread([] {
      for (std::uint32_t checkPoint = 2;; ++checkPoint) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Report(kStopPending, 0, checkPoint);
      }
    }).detach();
    return;
  }
  std::ofstream(gFolder / "handler-ran") << "stop\n";
  std::lock_guard lock(gMutex);
  gStopRequested = true;
  gChanged.notify_all();
}

void ServiceMain(const std::vector<std::string>& args) {
  {
    std::ofstream out(gFolder / "args.new");
    for (const auto& a : args) out << a << '\n';
  }
  std::filesystem::rename(gFolder / "args.new", gFolder / "args");
  gStatus = RegisterServiceCtrlHandler(args[0], Handler);
  if (!gStatus) return;
  Report(kRunning);
  if (gMode == "die") _exit(3);
  std::unique_lock lock(gMutex);
  gChanged.wait(lock, [] { return gStopRequested; });
  lock.unlock();
  Report(kStopped);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  gMode = argv[1];
  gFolder = argv[2];
  if (gMode == "exit-early") return 1;
  if (gMode == "never-connect") {
    sleep(120);
    return 0;
  }
  return StartServiceCtrlDispatcher(ServiceMain) ? 0 : 1;
}
