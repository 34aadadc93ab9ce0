// Runs the receiver of libtrapsink.so in a process of its own, the way its host program does,
// so that a benchmark can pin it to cores, read its memory and stop it with SIGTERM.
//
//   trap_sink_driver <install folder>     (trapsink.ini and the store file lie there)
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <thread>

extern "C" int QwrxStartRxer(char* installDir);
extern "C" int QwrxStopRxer();

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trap_sink_driver <install folder>\n");
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // every thread started from here inherits it
  std::thread([stop] {
    int sig = 0;
    sigwait(&stop, &sig);
    QwrxStopRxer();
  }).detach();
  char dir[512] = {};
  std::strncpy(dir, argv[1], sizeof dir - 1);
  int result = QwrxStartRxer(dir);
  std::printf("trap_sink_driver: the receiver stopped with %d\n", result);
  return result == 1000 ? 0 : 1;
}
