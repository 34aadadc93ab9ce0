// ZarnBrivoltPDC <gateway>: collects the performance records of one Brivolt gateway into the
// radio database and announces the finished poll with a trap to this station.
#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

#include "radio/gateway/brivolt_pdc.h"

namespace {

// The program runs detached from any terminal: what it writes to the standard streams is
// seen only where they are redirected.
void DetachFromTerminal() {
  for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    if (!isatty(stream)) continue;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) continue;
    dup2(null, stream);
    close(null);
  }
}

}  // namespace

int main(int argc, char** argv) {
  DetachFromTerminal();
  return cvd::radio::RunBrivoltPDC(argc, argv);
}
