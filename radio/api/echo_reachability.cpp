// Whether hosts answer ICMP echo: one host with retries, or many at once. Requests carry the
// identifier and sequence of the system's ICMP echo; a reply counts only when it comes from
// the pinged host with exactly its request's identifier and sequence, so another pinger on
// this station never makes a silent host look alive.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/icmp/icmp_echo.h"
#include "radio/api/radio_api.h"
#include "radio/api/value_text.h"

namespace cvd::radio {

namespace {

using icmp::SocketError;

// Reports a failed socket call on standard output under the names the radio tools know.
void PrintSocketError(const SocketError& error) {
  std::string_view call = error.call;
  if (call == "poll()") call = "select()";
  if (call == "recvmsg()") call = "recvfrom()";
  std::printf("\n%.*s ERROR: %d\n", static_cast<int>(call.size()), call.data(), error.error);
  if (error.error == EAGAIN) std::printf(" (recvfrom() would block socket)");
  std::fflush(stdout);
}

// The bytes after the echo header: a zero byte, the millisecond tick count at sending (least
// significant byte first), then 0x20 .. 0x3F.
std::array<std::uint8_t, 37> EchoData() {
  std::array<std::uint8_t, 37> data{};
  auto ticks = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
  for (int i = 0; i < 4; ++i) data[1 + i] = static_cast<std::uint8_t>(ticks >> (8 * i));
  for (int i = 0; i < 32; ++i) data[5 + i] = static_cast<std::uint8_t>(0x20 + i);
  return data;
}

bool IsDottedText(const char* text) {
  return std::strspn(text, "0123456789.") == std::strlen(text);
}

// A dotted address that can be pinged: converts, and is neither 0.0.0.0 nor the broadcast.
bool UsableAddress(const char* text, in_addr& address) {
  return inet_aton(text, &address) != 0 && address.s_addr != htonl(INADDR_ANY) &&
         address.s_addr != htonl(INADDR_BROADCAST);
}

bool OpenEchoSocket(icmp::EchoSocket& socket) {
  if (int error = socket.open()) {
    PrintSocketError({"socket()", error});
    return false;
  }
  return true;
}

}  // namespace

int IsIPReachable(const char* host, char* hostNameOut, int timeoutMs, int retries,
                  char* localAddressOut) {
  if (host == nullptr) return kZarnBadArgument;
  retries = ClampAttempts(retries);
  timeoutMs = ClampTimeoutMs(timeoutMs);

  in_addr target{};
  if (IsDottedText(host)) {
    if (!UsableAddress(host, target)) return kZarnBadAddress;
    if (hostNameOut != nullptr) {
      sockaddr_in peer{};
      peer.sin_family = AF_INET;
      peer.sin_addr = target;
      char name[NI_MAXHOST];
      bool named = getnameinfo(reinterpret_cast<sockaddr*>(&peer), sizeof peer, name, sizeof name,
                               nullptr, 0, NI_NAMEREQD) == 0;
      CopyText(hostNameOut, 64, named ? name : "-NA-");
    }
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
      return kZarnUnknownHost;
    target = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }

  icmp::EchoSocket socket;
  if (!OpenEchoSocket(socket)) return kZarnSnmpFailure;
  std::array<std::uint8_t, 37> data = EchoData();
  icmp::PingOptions options;
  options.timeout = std::chrono::milliseconds(timeoutMs);
  options.attempts = retries;
  options.data = data;
  options.onError = PrintSocketError;
  icmp::PingResult result = icmp::Ping(socket, target, options);
  if (result.status == icmp::PingStatus::Answered) {
    if (localAddressOut != nullptr) inet_ntop(AF_INET, &result.localAddress, localAddressOut, 20);
    return kZarnSuccess;
  }
  return result.status == icmp::PingStatus::Failed ? kZarnSnmpFailure : kZarnNoReply;
}

int PingMulti(char** hosts, int count, long timeoutMs, int* rtt) {
  if (hosts == nullptr || rtt == nullptr || count <= 0) return kZarnBadArgument;
  icmp::EchoSocket socket;
  if (!OpenEchoSocket(socket)) return kZarnSnmpFailure;

  std::vector<in_addr> targets;
  std::vector<int> hostOfTarget;
  for (int i = 0; i < count; ++i) {
    in_addr address{};
    bool usable = hosts[i] != nullptr && IsDottedText(hosts[i]) && UsableAddress(hosts[i], address);
    rtt[i] = usable ? 0 : ZARN_PING_UNUSABLE_HOST;
    if (!usable) continue;
    targets.push_back(address);
    hostOfTarget.push_back(i);
  }
  std::array<std::uint8_t, 37> data = EchoData();
  icmp::MultiPingResult result =
      icmp::PingMany(socket, targets, std::chrono::milliseconds(ClampTimeoutMs(timeoutMs)), data,
                     PrintSocketError);
  for (std::size_t t = 0; t < targets.size(); ++t) {
    if (!result.roundTrips[t]) continue;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*result.roundTrips[t]).count();
    rtt[hostOfTarget[t]] = ms > 0 ? static_cast<int>(ms) : 1;
  }
  return result.waitFailed ? kZarnSnmpFailure : kZarnSuccess;
}

}  // namespace cvd::radio
