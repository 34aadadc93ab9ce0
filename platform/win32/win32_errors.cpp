#include "win32_errors.h"

namespace cvd::win32 {

const char* ErrorMessage(long code) {
  switch (code) {
    case kErrorSuccess: return "The operation completed successfully.";
    case kErrorFileNotFound: return "The system was unable to find the specified registry key or value.";
    case kErrorAccessDenied: return "Access is denied.";
    case kErrorInvalidHandle: return "The handle is invalid.";
    case kErrorOutOfMemory: return "Not enough memory resources are available to complete this operation.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorBadPathname: return "The specified path is invalid.";
    case kErrorBusy: return "The requested resource is in use.";
    case kErrorMoreData: return "More data is available.";
    case kErrorNoMoreItems: return "No more data is available.";
    case kErrorBadDb: return "The configuration registry database is corrupt.";
    case kErrorRegistryIoFailed: return "An I/O operation initiated by the registry failed unrecoverably.";
    case kErrorKeyDeleted: return "Illegal operation attempted on a registry key that has been marked for deletion.";
    default: return "Unknown error.";
  }
}

}  // namespace cvd::win32
