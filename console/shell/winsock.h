// The console's socket start-up and clean-up. Sockets need no start-up on this platform, so
// both calls do nothing and cannot fail; the console keeps calling them where it always did.
#pragma once

namespace cvd::console {

inline void InitWinsock() {}
inline void WinsockCleanup() {}

}  // namespace cvd::console
