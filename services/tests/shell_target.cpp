// A target program for the service shell tests: shell_target <mode> <folder> [code]
//   run            runs until it is ended (a close request, SIGTERM, ends it)
//   exit           ends by itself soon with exit code [code]
//   watch-stop     ignores close requests and ends with 0 once its stop event BQV_<pid> is
//                  signalled, writing <folder>/saw-stop-event
//   ignore-close   ignores close requests and runs until it is killed
// Every mode first writes its pid to <folder>/pid.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/events/event.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  std::string mode = argv[1];
  std::filesystem::path folder = argv[2];
  if (mode == "watch-stop" || mode == "ignore-close") signal(SIGTERM, SIG_IGN);
  // Opened before the pid is published, so a test that sees the pid may stop the service.
  cvd::events::Event stop;
  if (mode == "watch-stop") stop = cvd::events::Event::Open("BQV_" + std::to_string(getpid()));
  { std::ofstream(folder / "pid.new") << getpid() << "\n"; }
  std::filesystem::rename(folder / "pid.new", folder / "pid");
  if (mode == "exit") {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return argc > 3 ? std::stoi(argv[3]) : 0;
  }
  if (mode == "watch-stop") {
    if (!stop || stop.wait(std::chrono::seconds(60)) != 0) return 65;
    std::ofstream(folder / "saw-stop-event") << "set\n";
    return 0;
  }
  for (;;) pause();
}
