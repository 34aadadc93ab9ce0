/*
 * Asks the system for the host name, keeping one zeroed byte back so that a truncated name still
 * ends in NUL.
 */
#include "suite/common/computer_name.h"

#include <unistd.h>

#include <string_view>

#include "platform/text/buffer_text.h"

namespace cvd::suite {

std::string getLocalComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return StripAtNul(std::string_view(name, sizeof name));
}

}  // namespace cvd::suite
