// A stand-in for the receiver service: stand_in_receiver <folder> [ignore-stop]
// Each start appends its process id to <folder>/starts; a stop ends it, unless it was told
// to ignore stops.
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/service/service_dispatcher.h"

using namespace cvd::service;

namespace {

std::filesystem::path gFolder;
bool gIgnoreStop = false;
StatusHandle gStatus = 0;
std::mutex gMutex;
std::condition_variable gStopped;
bool gStopRequested = false;

void Report(std::uint32_t state) {
  ServiceStatus status;
  status.currentState = state;
  status.controlsAccepted = state == kRunning ? kAcceptStop : 0;
  SetServiceStatus(gStatus, status);
}

void Handler(std::uint32_t control) {
  if (control != kControlStop || gIgnoreStop) return;
  Report(kStopPending);
  std::lock_guard lock(gMutex);
  gStopRequested = true;
  gStopped.notify_all();
}

void ServiceMain(const std::vector<std::string>& args) {
  std::ofstream(gFolder / "starts", std::ios::app) << getpid() << '\n';
  gStatus = RegisterServiceCtrlHandler(args[0], Handler);
  if (!gStatus) return;
  Report(kRunning);
  std::unique_lock lock(gMutex);
  gStopped.wait(lock, [] { return gStopRequested; });
  lock.unlock();
  Report(kStopped);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gFolder = argv[1];
  gIgnoreStop = argc > 2 && std::string(argv[2]) == "ignore-stop";
  return StartServiceCtrlDispatcher(ServiceMain) ? 0 : 1;
}
