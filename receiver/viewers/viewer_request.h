// The viewers' registration requests: one datagram of text lines, each ended by a line feed.
// Line 1 is "Connect" or "Disconnect" (exactly), line 5 the port the viewer listens on.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvd::receiver {

inline constexpr int kRequestOther = 0;
inline constexpr int kRequestConnect = 1;
inline constexpr int kRequestDisconnect = 2;

// Requests are read up to this many bytes.
inline constexpr std::size_t kRequestLimit = 255;

// The replies, each sent with its terminating zero byte.
inline constexpr char kReplyRegistered[] = "Request Received";
inline constexpr char kReplyDenied[] = "Request Denied";
inline constexpr char kReplyDisconnected[] = "Disconnected";

// 1 Connect, 2 Disconnect, 0 anything else. `port` is line 5's number, 0 when that line is
// missing, not a number or not a port. Only the first five lines count, and a last line
// without a line feed is not read.
int ParseViewerRequest(std::string_view text, int& port);

}  // namespace cvd::receiver
