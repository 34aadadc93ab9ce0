// The one error type of the MIB library: an MP_STATUS and a message saying what went wrong.
// The exported functions turn it into their status result.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "mib/store/mp_status.h"

namespace cvd::mib {

class MibError : public std::runtime_error {
 public:
  MibError(MP_STATUS status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  MP_STATUS status() const { return status_; }

 private:
  MP_STATUS status_;
};

// Runs `work` and gives the status it ends with: 0, the status of a MibError, MP_NO_MEMORY
// when memory runs out, MP_GENERAL_ERROR for anything else. The exports' boundary.
template <typename Work>
MP_STATUS RunForStatus(Work&& work) noexcept {
  try {
    work();
    return MP_SUCCESS;
  } catch (const MibError& error) {
    return error.status();
  } catch (const std::bad_alloc&) {
    return MP_NO_MEMORY;
  } catch (...) {
    return MP_GENERAL_ERROR;
  }
}

}  // namespace cvd::mib
