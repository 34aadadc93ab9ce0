// The one error type of the MIB library: an MP_STATUS and a message saying what went wrong.
// The exported functions turn it into their status result.
#pragma once

#include <stdexcept>
#include <string>

#include "mp_status.h"

namespace cvd::mib {

class MibError : public std::runtime_error {
 public:
  MibError(MP_STATUS status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  MP_STATUS status() const { return status_; }

 private:
  MP_STATUS status_;
};

}  // namespace cvd::mib
