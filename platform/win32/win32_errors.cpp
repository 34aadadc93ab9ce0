/*
 * Keeps a last-error number for each thread and turns result codes into fixed English text. A
 * failing call leaves its number through SetLastError, and its caller reads it with GetLastError
 * on the same thread. ErrorMessage does not consult that number; it describes just the code it is
 * given.
 */
#include "platform/win32/win32_errors.h"

namespace cvd::win32 {

namespace {
// Being thread_local, a failure on one thread cannot overwrite the number another is about to
// read. A new thread starts with kErrorSuccess.
thread_local long lastError = kErrorSuccess;
}

// Reading does not clear the number, so an old failure stays until the next SetLastError on this
// thread.
long GetLastError() { return lastError; }
void SetLastError(long code) { lastError = code; }

// Returns string literals: the result is never null, stays valid for the whole run and must not be
// freed.
const char* ErrorMessage(long code) {
  switch (code) {
    // kWaitObject0 is 0 as well, so a completed wait gets this text.
    case kErrorSuccess:
      return "The operation completed successfully.";
    case kErrorFileNotFound:
      return "The system was unable to find the specified registry key or value.";
    case kErrorAccessDenied:
      return "Access is denied.";
    case kErrorInvalidHandle:
      return "The handle is invalid.";
    case kErrorOutOfMemory:
      return "Not enough memory resources are available to complete this operation.";
    case kErrorInvalidParameter:
      return "The parameter is incorrect.";
    case kErrorBadPathname:
      return "The specified path is invalid.";
    case kErrorBusy:
      return "The requested resource is in use.";
    case kErrorMoreData:
      return "More data is available.";
    // kStillActive is 259 too, so the exit code of a running thread reads as this message. A
    // separate case for it would be a duplicate label and would not compile.
    case kErrorNoMoreItems:
      return "No more data is available.";
    case kErrorBadDb:
      return "The configuration registry database is corrupt.";
    case kErrorRegistryIoFailed:
      return "An I/O operation initiated by the registry failed unrecoverably.";
    case kErrorKeyDeleted:
      return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case kErrorPathNotFound:
      return "The system cannot find the path specified.";
    case kErrorBadExeFormat:
      return "The program is not a valid application.";
    case kErrorAlreadyExists:
      return "Cannot create a file when that file already exists.";
    case kErrorInvalidName:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case kWaitTimeout:
      return "The wait operation timed out.";
    case kErrorInvalidServiceControl:
      return "The requested control is not valid for this service.";
    case kErrorServiceRequestTimeout:
      return "The service did not respond to the start or control request in a timely fashion.";
    case kErrorServiceAlreadyRunning:
      return "An instance of the service is already running.";
    case kErrorServiceDisabled:
      return "The service cannot be started, either because it is disabled or because it has no "
             "enabled devices associated with it.";
    case kErrorServiceDoesNotExist:
      return "The specified service does not exist as an installed service.";
    case kErrorServiceCannotAcceptCtrl:
      return "The service cannot accept control messages at this time.";
    case kErrorServiceNotActive:
      return "The service has not been started.";
    case kErrorFailedServiceControllerConnect:
      return "The service process could not connect to the service controller.";
    case kErrorServiceSpecificError:
      return "The service has returned a service-specific error code.";
    case kErrorProcessAborted:
      return "The process terminated unexpectedly.";
    case kErrorServiceMarkedForDelete:
      return "The specified service has been marked for deletion.";
    case kErrorServiceExists:
      return "The specified service already exists.";
    case kErrorServiceNeverStarted:
      return "No attempts to start the service have been made since the last boot.";
    // Reached by unlisted numbers, negative ones included.
    default:
      return "Unknown error.";
  }
}

}  // namespace cvd::win32
