// The machine's load as every benchmark prints it beside its figures: on a shared machine the
// absolute figures move with it, so a reader needs it to compare two runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace cvd::bench {

// "load 14.33 6.53 2.62 on 8 cores" (the 1-, 5- and 15-minute averages).
inline std::string MachineLoad() {
  double load[3] = {};
  if (getloadavg(load, 3) != 3) return "load unknown";
  char text[80];
  std::snprintf(text, sizeof text, "load %.2f %.2f %.2f on %u cores", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
  return text;
}

}  // namespace cvd::bench
