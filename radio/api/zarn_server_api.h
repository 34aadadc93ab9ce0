/* The radio SNMP API: the record every operation exchanges, the result codes, and the
   operations exported by libZarnServerApi.so. Plain C so that every binding shares this one
   definition. */
#ifndef ZARN_SERVER_API_H
#define ZARN_SERVER_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZARN_SERVER_API_BUILD)
#define ZARN_API __attribute__((visibility("default")))
#else
#define ZARN_API
#endif

/* One SNMP object as text; type is the ASN.1 tag of the value. */
typedef struct _smObj {
  char oid[512];   /* dotted object identifier, NUL-terminated */
  char value[256]; /* text form of the value, NUL-terminated */
  int32_t type;
} _smObj;

/* Result codes of every operation (-1 and -5 are not used as results). */
enum ZarnResult {
  kZarnSuccess = 1,
  kZarnSnmpFailure = -2,   /* SNMP library, socket or table walk failure */
  kZarnBadArgument = -3,   /* null pointer, count or capacity <= 0, number outside its type */
  kZarnUnknownFamily = -4, /* radio family or transfer kind without objects */
  kZarnNoReply = -6,
  kZarnMarkedReply = -7, /* reply from another address, or undecodable */
  kZarnAgentError = -8,  /* non-zero error-status */
  kZarnVarbindCount = -9,
  kZarnBadAddress = -10, /* not dotted IPv4 text */
  kZarnUnsupportedType = -11,
  kZarnTooManyColumns = -12,
  kZarnTooManyRows = -13,
  kZarnUnknownHost = -14,
};

/* Per-host value of PingMulti for a host text that is not a usable dotted address. */
#define ZARN_PING_UNUSABLE_HOST (-1)

ZARN_API int getMibObjects(const char* address, _smObj* objects, int count, const char* community,
                           long timeoutMs, int retries);
ZARN_API int setMibObjects(const char* address, _smObj* objects, int count, const char* community,
                           long timeoutMs, int retries);
ZARN_API int getMibTable(const char* address, char** columnOids, _smObj** rows, int* rowCount,
                         int* columnCount, const char* community, long timeoutMs, int retries);
ZARN_API int getIfTable(char* address, _smObj** rows, int* rowCount, int ifIndex, char* community,
                        long timeoutMs, int retries);
ZARN_API int getMIB2Config(char* address, char values[][256], char* community, long timeoutMs,
                           int retries);

ZARN_API int getRadioConfig(char* address, int* family, char values[][256], char* community);
ZARN_API int getFWParams(char* address, int family, char values[][256], char* community);
ZARN_API int activateFWImage(char* address, int family, int image, char* community);
ZARN_API int downloadFile(int kind, char* address, int family, char* fileName, int index,
                          char* community);
ZARN_API int uploadFile(int kind, char* address, int family, char* fileName, char* community);
ZARN_API void setTftpServerAddress(char* address);

ZARN_API int isIPReachable(const char* host, char* hostNameOut, int timeoutMs, int retries,
                           char* localAddressOut);
ZARN_API int PingMulti(char** hosts, int count, long timeoutMs, int* rtt);

#ifdef __cplusplus
}
#endif

#endif
