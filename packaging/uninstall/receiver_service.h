// The receiver service KxReceiver, stopped and deleted by the uninstall program before it
// removes anything, so that an uninstall that may not do it (another account started the
// receiver, or the user may not control services at all) leaves the installation whole
// instead of a receiver that runs on from deleted programs.
#pragma once

#include <string>

namespace cvd::packaging {

// Stops the service when it runs (waiting, bounded, until it has stopped) and deletes it.
// Empty when it is gone, or was never there; otherwise what stood in the way and who can do it.
std::string StopAndDeleteReceiver();

}  // namespace cvd::packaging
