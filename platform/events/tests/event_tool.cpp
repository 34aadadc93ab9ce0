// event_tool wait <name> <milliseconds> <ready file> | set <name>
// wait: exit 0 when the event was set, 1 on time-out, 2 when it cannot be opened; writes the
// ready file once it holds the event, and appends the monotonic time it woke (nanoseconds) to
// the ready file. set: exit 0 when set, 2 when it cannot be opened.
#include <chrono>
#include <fstream>
#include <string>

#include "platform/events/event.h"

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  std::string verb = argv[1];
  auto event = cvd::events::Event::Open(argv[2]);
  if (!event) return 2;
  if (verb == "set") return event.set() ? 0 : 2;
  if (verb != "wait" || argc < 5) return 3;
  std::ofstream(argv[4]) << "ready\n";
  auto result = event.wait(std::chrono::milliseconds(std::stol(argv[3])));
  // steady_clock is CLOCK_MONOTONIC, one clock for every process of the machine.
  auto woke = std::chrono::steady_clock::now().time_since_epoch();
  std::ofstream(argv[4], std::ios::app) << std::chrono::nanoseconds(woke).count() << "\n";
  return result == cvd::win32::kWaitObject0 ? 0 : 1;
}
