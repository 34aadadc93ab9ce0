// zarntftpd: runs the TFTP server without a window. Serves one folder for reads and one for
// writes on a UDP port, prints each log line with its time stamp on standard output, and runs
// until SIGINT or SIGTERM.
//
//   zarntftpd --in DIR --out DIR [--over 0|1] [--port N] [--address A.B.C.D]
#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "tftp/engine/log_line.h"
#include "tftp/engine/server.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zarntftpd --in DIR --out DIR [--over 0|1] [--port N] [--address A.B.C.D]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  cvd::tftp::ServerSettings settings;
  cvd::tftp::ServerEndpoint endpoint;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (flag == "--in") {
      settings.inpath = value;
    } else if (flag == "--out") {
      settings.outpath = value;
    } else if (flag == "--over") {
      settings.overwriteincoming = std::atoi(value.c_str());
    } else if (flag == "--port") {
      endpoint.port = static_cast<uint16_t>(std::atoi(value.c_str()));
    } else if (flag == "--address") {
      if (inet_pton(AF_INET, value.c_str(), &endpoint.address) != 1) return Usage();
    } else {
      return Usage();
    }
  }

  // The signals are taken by sigwait below; every thread started afterwards blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::mutex outputMutex;
  auto print = [&](const std::string& text) {
    std::lock_guard lock(outputMutex);
    std::printf("%s\n", cvd::tftp::FormatLogLine(text, std::time(nullptr)).c_str());
    std::fflush(stdout);
  };
  cvd::tftp::ServerEvents events;
  events.log = print;
  events.notice = [&](const std::string& title, const std::string& text) {
    print(title + ": " + text);
  };
  cvd::tftp::TftpServer server(settings, events, endpoint);
  if (!server.StartServer()) {
    std::fprintf(stderr, "zarntftpd: cannot bind UDP port %u\n", endpoint.port);
    return 1;
  }
  std::fprintf(stderr, "zarntftpd: serving on UDP port %u\n", endpoint.port);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  return 0;
}
