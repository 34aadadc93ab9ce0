// The receiver's records and status codes shared across the libtrapsink.so boundary: the
// configuration record every worker thread gets, the module registration record, and the
// flat exports that the receiver host binds by name.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct QwrxConfig {
  char prodName[256];
  char prodVer[256];
  char hostName[256];
  char hostAddress[32];
  char installDir[512];
  char logFile[512];
  char dbName[256];
  std::int32_t trapsPort;
  std::int32_t viewerPort;  // kept and written back; the viewer listener has its own port
  std::int32_t syslogPort;  // 0 means 514
  std::int32_t trapDaysToKeep;
  std::int32_t trapAckHours;
  std::int32_t eventDaysToKeep;
  std::int32_t eventAckHours;
  std::int32_t appDaysToKeep;  // kept and written back only
  std::int32_t agentPingMinutes;
  std::int32_t logSizeKb;
  std::uint8_t debugLevel;
  std::uint8_t kxw;  // trap side: generic traps, MIB load, trap maintenance
  std::uint8_t qww;  // event side: agent traps, syslog, event maintenance, agent ping
  std::uint8_t archive;
  std::uint8_t syslog;
  // Addresses (dotted IPv4, separated by commas) of the remote viewers allowed to register,
  // besides this computer, which always may.
  char viewerAllow[256];
};

struct ModuleRegistrationInfo {
  char startFunction[256];
  char stopFunction[256];
  std::int32_t flags;
};

}  // extern "C"

namespace cvd::receiver {

// Status codes of the receiver's calls and threads.
inline constexpr int kStatusStopped = 1000;
inline constexpr int kStatusNoDirectory = 1001;
inline constexpr int kStatusHostUnresolved = 1003;
inline constexpr int kStatusConfigFailed = 1004;
inline constexpr int kStatusSuccess = 2000;
inline constexpr int kStatusUnavailable = 2001;
inline constexpr int kStatusSectionEof = 2002;
inline constexpr int kStatusNoMemory = 2003;
inline constexpr int kStatusConfigIncomplete = 2004;
inline constexpr int kStatusBadItem = 2005;
inline constexpr int kStatusPortUnavailable = 2006;
inline constexpr int kStatusDbConnectFailed = 2007;
inline constexpr int kStatusDbStatementFailed = 2008;
inline constexpr int kStatusSyslogDropped = 2010;
inline constexpr int kStatusNoDataSource = 2011;

// The port syslog messages are taken on: syslogPort, else 514.
inline int SyslogPort(const QwrxConfig& config) {
  return config.syslogPort != 0 ? config.syslogPort : 514;
}

// The load-time state of the record: all zero, with both sides and syslog on.
void ResetConfig(QwrxConfig& config);

// Copies text into a fixed field, cut to the field's size less the terminating zero.
template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  std::size_t i = 0;
  for (; text != nullptr && text[i] != '\0' && i + 1 < N; ++i) field[i] = text[i];
  field[i] = '\0';
}

}  // namespace cvd::receiver
