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
inline constexpr long kErrorBadDb = 1009;          // the registry store is damaged
inline constexpr long kErrorRegistryIoFailed = 1016;
inline constexpr long kErrorKeyDeleted = 1018;

// One line of text for a result code, as a command-line tool shows it.
const char* ErrorMessage(long code);

}  // namespace cvd::win32
