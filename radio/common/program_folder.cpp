/*
 * Cuts the path after its last '/', so "/opt/radio/prog" gives "/opt/radio/" and a file name can
 * be appended directly.
 */
#include "radio/common/program_folder.h"

namespace cvd::radio {

std::string ProgramFolder(std::string_view programPath) {
  const std::size_t slash = programPath.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "./";
  return std::string(programPath.substr(0, slash + 1));
}

}  // namespace cvd::radio
