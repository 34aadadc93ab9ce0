// ZarnNetMon: the radio network monitor. Polls the Ostrel network's availability and the
// radios' performance into the radio database at every multiple of NetMonPollInterval.
#include "radio/netmon/monitor_clock.h"
#include "radio/netmon/net_monitor.h"

int main(int argc, char** argv) {
  cvd::radio::MonitorClock clock;
  return cvd::radio::RunNetMon(argc, argv, clock);
}
