/*
 * Scans a definitions file for its first "%mib" line and cuts the module name out by position.
 */
#include "mib/flat/compiled_name.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace cvd::mib {

MP_STATUS LatestCompiledMibName(const std::filesystem::path& defFile, std::string& name) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(defFile.c_str(), "re"), &std::fclose);
  if (!file) return MP_FILE_NOT_ACCESSIBLE;
  constexpr std::size_t kNameStart = 5;  // after "%mib "
  char piece[256];
  while (std::fgets(piece, sizeof piece, file.get()) != nullptr) {
    if (std::strstr(piece, "%mib") == nullptr) continue;
    std::size_t length = std::strlen(piece);
    // "%mib CVD-MIB\n" has 13 characters, so 13 - 5 - 1 = 7 are kept: "CVD-MIB". The length test
    // keeps the unsigned subtraction from wrapping on short pieces.
    name = length > kNameStart + 1 ? std::string(piece + kNameStart, length - kNameStart - 1) : "";
    return MP_SUCCESS;
  }
  return MP_NOT_FOUND;
}

}  // namespace cvd::mib
