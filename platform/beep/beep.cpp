#include "platform/beep/beep.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <initializer_list>

namespace cvd::beep {

namespace {

// The PC speaker's timer runs at this rate; the tone is set as a divisor of it.
constexpr int kTimerHz = 1193180;

// Sets the speaker's divisor (0: silence) on the first console that takes it.
bool SetSpeaker(int divisor) {
  for (const char* device : {"/dev/tty0", "/dev/console"}) {
    int fd = open(device, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    bool done = ioctl(fd, KIOCSOUND, divisor) == 0;
    close(fd);
    if (done) return true;
  }
  return false;
}

}  // namespace

bool StartTone(int frequencyHz) {
  if (frequencyHz < 37 || frequencyHz > 32767) return false;
  return SetSpeaker(kTimerHz / frequencyHz);
}

void StopTone() { SetSpeaker(0); }

}  // namespace cvd::beep
