// Asks the live probe about each computer named on the command line and prints one line per
// computer: "<asked>|<server result>|<server name>|<workstation result>". The tests run it
// inside a network namespace with a hosts file of its own.
#include <cstdio>
#include <string>

#include "platform/netbrowse/probe_browser.h"

int main(int argc, char** argv) {
  using namespace cvd::netbrowse;
  ProbeBrowser browser(LocalSources{}, ProbeSettings{std::chrono::milliseconds(300), 1});
  for (int i = 1; i < argc; ++i) {
    ServerInfo server;
    WorkstationInfo station;
    long serverResult = browser.serverInfo(argv[i], server);
    long stationResult = browser.workstationInfo(argv[i], station);
    std::printf("%s|%ld|%s|%ld\n", argv[i], serverResult, server.name.c_str(), stationResult);
  }
  return 0;
}
