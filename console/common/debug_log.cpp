#include "console/common/debug_log.h"

#include <fstream>
#include <string>

namespace cvd::console {

bool DebugLog::write(std::string_view text) const {
  if (!enabled_) return true;
  std::string line;
  line.reserve(text.size() + 4);
  line += '"';
  line += text;  // quotes inside the text stay as they are
  line += "\"\r\n";
  std::ofstream out(file_, std::ios::binary | std::ios::app);
  out << line;
  out.close();
  return !out.fail();
}

}  // namespace cvd::console
