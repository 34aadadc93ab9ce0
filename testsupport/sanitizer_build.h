// Whether this code is built with AddressSanitizer, whichever compiler built it: GCC says so
// with __SANITIZE_ADDRESS__, clang before 16 only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CVD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CVD_ADDRESS_SANITIZER 1
#endif
#endif

namespace cvd::testing {

#if defined(CVD_ADDRESS_SANITIZER)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace cvd::testing
