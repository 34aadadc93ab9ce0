// The exports of libcvdExIm.so: plain C names over one category exchange per process, which
// keeps its connection to cvddb between calls and drops it when the library is unloaded.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "libs/exim/category_exchange.h"
#include "libs/exim/exim_api.h"
#include "libs/exim/exim_error.h"

namespace {

using cvd::exim::ExImOutcome;

std::mutex gMutex;

cvd::exim::CategoryExchange& Exchange() {
  static cvd::exim::CategoryExchange exchange("cvddb", cvd::reg::Registry::Machine());
  return exchange;
}

// Copies the outcome's message, cut to the caller's 512 bytes, and gives its code.
int Report(const ExImOutcome& outcome, ExImRequest* request) {
  if (outcome.message.empty() || request->message == nullptr) return outcome.code;
  std::size_t size =
      std::min<std::size_t>(outcome.message.size(), cvd::exim::kExImMessageBytes - 1);
  std::memcpy(request->message, outcome.message.data(), size);
  request->message[size] = '\0';
  return outcome.code;
}

template <typename Work>
int Run(ExImRequest* request, int failure, const char* failureMessage, Work&& work) {
  if (request == nullptr) return failure;
  try {
    std::lock_guard lock(gMutex);
    return Report(work(Exchange()), request);
  } catch (...) {
    // Nothing may unwind into a C caller.
    return Report({failure, failureMessage}, request);
  }
}

}  // namespace

int cvdExImExport(ExImRequest* request) {
  return Run(request, cvd::exim::kExImDatabaseFailed, cvd::exim::kDatabaseFailedMessage,
             [&](cvd::exim::CategoryExchange& exchange) -> ExImOutcome {
               if (request->catName == nullptr)
                 return {cvd::exim::kExImDatabaseFailed, cvd::exim::kDatabaseFailedMessage};
               if (request->filePath == nullptr)
                 return {cvd::exim::kExImCannotWrite, cvd::exim::kCannotWriteMessage};
               return exchange.exportCategory(request->catName, request->filePath);
             });
}

int cvdExImImport(ExImRequest* request) {
  return Run(request, cvd::exim::kExImDatabaseFailed, cvd::exim::kDatabaseFailedMessage,
             [&](cvd::exim::CategoryExchange& exchange) -> ExImOutcome {
               if (request->filePath == nullptr)
                 return {cvd::exim::kExImCannotRead, cvd::exim::kCannotReadMessage};
               return exchange.importFile(request->filePath);
             });
}
