/*
 * Tries dlopen on one place after another; a path named by the caller is the only one tried.
 */
#include "suite/common/program_library.h"

#include <dlfcn.h>

namespace cvd::suite {

void* OpenProgramLibrary(const std::filesystem::path& named, const char* fileName) {
  if (!named.empty()) return dlopen(named.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Passing error makes an unreadable link skip the program's folder instead of throwing.
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error)
    if (void* handle = dlopen((self.parent_path() / fileName).c_str(), RTLD_NOW | RTLD_LOCAL))
      return handle;
  return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace cvd::suite
