// The Win32 error numbers that our stand-ins for Windows interfaces return. Callers written
// against the Windows calls compare results with these values, so they keep their numbers.
#pragma once

namespace cvd::win32 {

inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorAccessDenied = 5;
inline constexpr long kErrorInvalidHandle = 6;
inline constexpr long kErrorOutOfMemory = 14;
inline constexpr long kErrorInvalidParameter = 87;
inline constexpr long kErrorBadPathname = 161;
inline constexpr long kErrorBusy = 170;
inline constexpr long kErrorMoreData = 234;
inline constexpr long kErrorNoMoreItems = 259;
inline constexpr long kErrorBadDb = 1009;  // the registry store is damaged
inline constexpr long kErrorRegistryIoFailed = 1016;
inline constexpr long kErrorKeyDeleted = 1018;
inline constexpr long kErrorPathNotFound = 3;
inline constexpr long kErrorBadExeFormat = 193;
inline constexpr long kErrorAlreadyExists = 183;
inline constexpr long kErrorInvalidName = 123;
inline constexpr long kErrorServiceRequestTimeout = 1053;  // service did not answer in time
inline constexpr long kErrorServiceAlreadyRunning = 1056;
inline constexpr long kErrorServiceDoesNotExist = 1060;
inline constexpr long kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr long kErrorServiceNotActive = 1062;
inline constexpr long kErrorFailedServiceControllerConnect = 1063;
inline constexpr long kErrorServiceSpecificError = 1066;
inline constexpr long kErrorProcessAborted = 1067;
inline constexpr long kErrorServiceDisabled = 1058;
inline constexpr long kErrorServiceMarkedForDelete = 1072;
inline constexpr long kErrorServiceExists = 1073;
inline constexpr long kErrorServiceNeverStarted = 1077;
inline constexpr long kErrorInvalidServiceControl = 1052;

// Exit code of a process or thread that has not ended yet (STILL_ACTIVE).
inline constexpr long kStillActive = 259;
// Results of a wait on an event or process.
inline constexpr long kWaitObject0 = 0;
inline constexpr long kWaitTimeout = 258;

// The calling thread's last error, as the Windows-shaped calls of the stand-ins leave it.
long GetLastError();
void SetLastError(long code);

// One line of text for a result code, as a command-line tool shows it.
const char* ErrorMessage(long code);

}  // namespace cvd::win32
