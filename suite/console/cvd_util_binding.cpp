#include "suite/console/cvd_util_binding.h"

namespace cvd::suite {

CvdUtil::~CvdUtil() {
  // The library stays loaded: its discovery threads may still run and end with the process.
}

void* CvdUtil::symbol(const char* name) {
  std::lock_guard lock(mutex_);
  if (auto found = bound_.find(name); found != bound_.end()) return found->second;
  if (!handle_) {
    handle_ = dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* error = dlerror();
      throw BindingError(error ? error : "cannot load " + library_);
    }
  }
  dlerror();
  void* function = dlsym(handle_, name);
  if (!function) {
    const char* error = dlerror();
    throw BindingError(error ? error : std::string("undefined symbol: ") + name);
  }
  bound_.emplace(name, function);
  return function;
}

}  // namespace cvd::suite
