// Scans one subnet through libcvdUtil.so the way the suite console does: starts the scan,
// polls the thread handle until it no longer reads 259, and closes it. The tests run it
// inside a network namespace with a hosts file of its own.
//
//   inventory_scan_tool FOLDER SUBNET
//
// Works in FOLDER (where cvdLog.txt goes) and prints "<running|ended> <exit code>": whether
// the handle read 259 right after the start, and the thread's exit code.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "libs/inventory/cvd_util.h"

int main(int argc, char** argv) {
  if (argc != 3 || chdir(argv[1]) != 0) return 2;
  CvdThread* scan = nullptr;
  if (cvdAddSubnet(&scan, argv[2]) != kCvdTrue) {
    std::puts("not started");
    return 1;
  }
  bool running = scan->exitCode() == cvd::win32::kStillActive;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (scan->exitCode() == cvd::win32::kStillActive &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  long code = scan->exitCode();
  delete scan;  // the library's connection stays open until the process ends
  std::printf("%s %ld\n", running ? "running" : "ended", code);
  return 0;
}
