// The main of every window test: the offscreen platform (no display needed) and one
// application object for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Qt draws some pictures (a group box's frame, a scaled icon) on its global thread pool, whose
// threads carry the name below. The application object stops that pool as it goes, but the
// threads are detached: each drops the last hold on its Qt thread data (152 bytes made by
// QThread's constructor) only as it exits, after the application has stopped waiting for it.
// When the process ends before such a thread is gone, the sanitizer build's leak check finds
// that data held by nothing it can see and reports it. Waiting the few microseconds those
// threads need keeps the check strict for everything else.
bool QtPoolThreadsRemain() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == "Thread (pooled)") return true;
  }
  return false;
}

void WaitForQtPoolThreads() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (QtPoolThreadsRemain() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  int result;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  WaitForQtPoolThreads();
  return result;
}
