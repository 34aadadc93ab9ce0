// sinkhost: runs the receiver of libtrapsink.so with the settings of the registry (see
// sink_host.h). It takes no arguments and writes nothing to a terminal.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/netsend/net_send.h"
#include "receiver/trapsink/trapsink_exports.h"
#include "services/sinkhost/sink_host.h"

// Sanitizer builds: the ODBC drivers the receiver loads keep allocations that the leak
// checker finds at exit, when the drivers are unloaded and cannot be named any more. The exit
// code is what the service shell reports, so a leak report (still written) must not change it.
extern "C" const char* __lsan_default_options() { return "exitcode=0"; }

namespace {

// Whether the calling thread is the only one the process has left.
bool OnlyThreadLeft() {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  return !error && std::distance(tasks, std::filesystem::directory_iterator()) == 1;
}

}  // namespace

int main() {
  cvd::services::HostPeers peers;
  peers.setKxwDbInfo = QwrxSetKxwDbInfo;
  peers.setArchive = QwrxSetArchive;
  peers.startRxer = QwrxStartRxer;
  peers.stopRxer = QwrxStopRxer;
  peers.netSend = cvd::netsend::SendNetMessage;
  const int code = cvd::services::RunSinkHost(peers);
  // A stop that left no thread behind ends as any program does, its exit handlers run (the
  // sanitizers' leak check among them). The receiver may instead have left its database
  // thread inside a call the database never answered (or a mail in its send, a maintenance
  // pass): the process then ends here, without the exit handlers of the database drivers and
  // libraries, which would run under that thread. Everything the receiver and the host wrote
  // is in the log already (each entry is written whole when it is made).
  if (OnlyThreadLeft()) std::exit(code);
  _exit(code);
}
