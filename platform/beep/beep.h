// The computer's speaker: a tone at a frequency until it is silenced. It sounds through the
// console's PC speaker (the kernel's KIOCSOUND) where this process may reach one; elsewhere (no
// console, a container, no right to it) the tone is silent and the call says so.
#pragma once

namespace cvd::beep {

// Starts a tone of frequencyHz (37 to 32767, as Windows accepts); false when it cannot sound.
bool StartTone(int frequencyHz);
// Ends the tone started last.
void StopTone();

}  // namespace cvd::beep
