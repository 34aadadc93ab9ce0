// The operations behind the library's exports, in C++. Each returns a ZarnResult code.
#pragma once

#include <cstdint>

#include "radio/api/zarn_server_api.h"

namespace cvd::radio {

// Agent port of every request and the local port of each request kind. The ports are fixed,
// so one request of a kind runs at a time in a process and a second process doing the same
// kind at that moment fails to bind (-2).
inline constexpr std::uint16_t kAgentPort = 161;
inline constexpr std::uint16_t kGetPort = 12000;
inline constexpr std::uint16_t kSetPort = 12001;
inline constexpr std::uint16_t kTablePort = 12002;

// Time-out of one attempt and number of attempts as every request uses them.
int ClampTimeoutMs(long timeoutMs);
int ClampAttempts(int attempts);

// Requests under their kind's lock, after the argument checks and clamps.
int GetMibObjects(const char* address, _smObj* objects, int count, const char* community,
                  long timeoutMs, int retries);
int SetMibObjects(const char* address, _smObj* objects, int count, const char* community,
                  long timeoutMs, int retries);
int GetMibTable(const char* address, char** columnOids, _smObj** rows, int* rowCount,
                int* columnCount, const char* community, long timeoutMs, int retries);
int GetIfTable(const char* address, _smObj** rows, int* rowCount, int ifIndex,
               const char* community, long timeoutMs, int retries);
int GetMib2Config(const char* address, char (*values)[256], const char* community, long timeoutMs,
                  int retries);

// The single requests themselves (no lock, no clamps).
int GetObjects(const char* address, _smObj* objects, int count, const char* community,
               int timeoutMs, int retries);
int SetObjects(const char* address, _smObj* objects, int count, const char* community,
               int timeoutMs, int retries);
int GetTable(const char* address, char** columnOids, _smObj** rows, int* rowCount, int* columnCount,
             const char* community, int timeoutMs, int retries);

// Radio objects.
int GetRadioConfig(const char* address, int* family, char (*values)[256], const char* community);
int GetFWParams(const char* address, int family, char (*values)[256], const char* community);
int ActivateFWImage(const char* address, int family, int image, const char* community);
int DownloadFile(int kind, const char* address, int family, const char* fileName, int index,
                 const char* community);
int UploadFile(int kind, const char* address, int family, const char* fileName,
               const char* community);

// ICMP echo.
int IsIPReachable(const char* host, char* hostNameOut, int timeoutMs, int retries,
                  char* localAddressOut);
int PingMulti(char** hosts, int count, long timeoutMs, int* rtt);

}  // namespace cvd::radio
