// The library's exported operations; each hands its arguments to the operation in cvd::radio.
#include "radio/api/radio_api.h"
#include "radio/api/zarn_server_api.h"

using namespace cvd::radio;

extern "C" {

// C linkage keeps the exported name unmangled, so a changed parameter list would not show up as a
// link error in callers built against the old one.
int getMibObjects(const char* address, _smObj* objects, int count, const char* community,
                  long timeoutMs, int retries) {
  return GetMibObjects(address, objects, count, community, timeoutMs, retries);
}

// The result is not a zero-for-success code: clearPerfDataTable in the gateway collector sends one
// object through here and takes only 1 as success.
int setMibObjects(const char* address, _smObj* objects, int count, const char* community,
                  long timeoutMs, int retries) {
  return SetMibObjects(address, objects, count, community, timeoutMs, retries);
}

int getMibTable(const char* address, char** columnOids, _smObj** rows, int* rowCount,
                int* columnCount, const char* community, long timeoutMs, int retries) {
  return GetMibTable(address, columnOids, rows, rowCount, columnCount, community, timeoutMs,
                     retries);
}

// Unlike getMibTable, this takes no column OIDs and no column count; the caller gives an ifIndex
// instead.
int getIfTable(char* address, _smObj** rows, int* rowCount, int ifIndex, char* community,
               long timeoutMs, int retries) {
  return GetIfTable(address, rows, rowCount, ifIndex, community, timeoutMs, retries);
}

// Each entry of values is a row of 256 bytes. The row size is part of the type but the number of
// rows is not, so the caller must provide enough of them.
int getMIB2Config(char* address, char values[][256], char* community, long timeoutMs, int retries) {
  return GetMib2Config(address, values, community, timeoutMs, retries);
}

}  // extern "C"

extern "C" {

// The two output buffers are not next to each other: the host name comes before the timeout and
// the local address comes last.
int isIPReachable(const char* host, char* hostNameOut, int timeoutMs, int retries,
                  char* localAddressOut) {
  return IsIPReachable(host, hostNameOut, timeoutMs, retries, localAddressOut);
}

int PingMulti(char** hosts, int count, long timeoutMs, int* rtt) {
  // The qualification is needed here. With the using directive above, a plain PingMulti would find
  // both this function and the one in cvd::radio; the other exports differ from their targets in
  // the case of the first letter.
  return cvd::radio::PingMulti(hosts, count, timeoutMs, rtt);
}

}  // extern "C"

extern "C" {

// The family goes through as a pointer here, while the firmware and file operations below take it
// by value.
int getRadioConfig(char* address, int* family, char values[][256], char* community) {
  return GetRadioConfig(address, family, values, community);
}

int getFWParams(char* address, int family, char values[][256], char* community) {
  return GetFWParams(address, family, values, community);
}

int activateFWImage(char* address, int family, int image, char* community) {
  return ActivateFWImage(address, family, image, community);
}

// Takes an index after the file name, which uploadFile does not have; the rest of the order is the
// same in both.
int downloadFile(int kind, char* address, int family, char* fileName, int index, char* community) {
  return DownloadFile(kind, address, family, fileName, index, community);
}

int uploadFile(int kind, char* address, int family, char* fileName, char* community) {
  return UploadFile(kind, address, family, fileName, community);
}

// The radios are always told the address at which they reached this station.
void setTftpServerAddress(char*) {}

}  // extern "C"
