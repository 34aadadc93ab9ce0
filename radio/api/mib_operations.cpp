// The GET, SET and table operations: argument checks, clamps, and one lock per request kind
// held for the whole request, so requests of one kind (one fixed local port) run one at a time.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "radio/api/radio_api.h"
#include "radio/api/value_text.h"

namespace cvd::radio {

namespace {

// One lock per local port, so a GET can run beside a SET or a table request. The mutexes are not
// recursive: GetIfTable and GetMib2Config must not take them, because the functions they call do.
std::mutex gGetLock;
std::mutex gSetLock;
std::mutex gTableLock;

}  // namespace

// Clamps before narrowing, so a huge long cannot overflow the int: 0 becomes 100 and 60000 becomes
// 9000.
int ClampTimeoutMs(long timeoutMs) { return static_cast<int>(std::clamp(timeoutMs, 100L, 9000L)); }
// Zero or negative still means one attempt.
int ClampAttempts(int attempts) { return std::clamp(attempts, 1, 9); }

int GetMibObjects(const char* address, _smObj* objects, int count, const char* community,
                  long timeoutMs, int retries) {
  // Checked before locking, so a bad call returns without waiting for a running request.
  if (objects == nullptr || count <= 0 || community == nullptr) return kZarnBadArgument;
  std::lock_guard lock(gGetLock);
  return GetObjects(address, objects, count, community, ClampTimeoutMs(timeoutMs),
                    ClampAttempts(retries));
}

int SetMibObjects(const char* address, _smObj* objects, int count, const char* community,
                  long timeoutMs, int retries) {
  if (objects == nullptr || count <= 0 || community == nullptr) return kZarnBadArgument;
  std::lock_guard lock(gSetLock);
  return SetObjects(address, objects, count, community, ClampTimeoutMs(timeoutMs),
                    ClampAttempts(retries));
}

int GetMibTable(const char* address, char** columnOids, _smObj** rows, int* rowCount,
                int* columnCount, const char* community, long timeoutMs, int retries) {
  // Both counts are read through their pointers and must be positive on entry.
  if (columnOids == nullptr || rows == nullptr || rowCount == nullptr || columnCount == nullptr ||
      *rowCount <= 0 || *columnCount <= 0 || community == nullptr)
    return kZarnBadArgument;
  std::lock_guard lock(gTableLock);
  return GetTable(address, columnOids, rows, rowCount, columnCount, community,
                  ClampTimeoutMs(timeoutMs), ClampAttempts(retries));
}

namespace {

// ifIndex, ifDescr, ifType, then the in and out counters of the MIB-II interface table.
constexpr int kIfColumns[] = {1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// Must match the length of kIfColumns, as it bounds the loops over it and sizes the arrays in
// GetIfTable.
constexpr int kIfColumnCount = 14;

// IfColumn(2) gives "1.3.6.1.2.1.2.2.1.2", ifDescr; a further ".3" names that cell for interface
// 3.
std::string IfColumn(int column) { return "1.3.6.1.2.1.2.2.1." + std::to_string(column); }

}  // namespace

int GetIfTable(const char* address, _smObj** rows, int* rowCount, int ifIndex,
               const char* community, long timeoutMs, int retries) {
  if (rows == nullptr || rowCount == nullptr) return kZarnBadArgument;
  // Zero or above asks for one interface with a plain GET, and rows[0] must have room for 14
  // objects. A negative index reads the table instead.
  if (ifIndex >= 0) {
    for (int k = 0; k < kIfColumnCount; ++k) {
      std::string oid = IfColumn(kIfColumns[k]) + "." + std::to_string(ifIndex);
      CopyText(rows[0][k].oid, sizeof rows[0][k].oid, oid);
    }
    int result = GetMibObjects(address, rows[0], kIfColumnCount, community, timeoutMs, retries);
    *rowCount = 1;
    // The row count is 1 even when the request failed, so callers must check the result first.
    return result;
  }
  // Owns the writable text that `columns` points into, so it must live until GetMibTable returns.
  std::string texts[kIfColumnCount];
  char* columns[kIfColumnCount + 1];
  for (int k = 0; k < kIfColumnCount; ++k) {
    texts[k] = IfColumn(kIfColumns[k]);
    columns[k] = texts[k].data();
  }
  // The extra slot holds a null after the last column.
  columns[kIfColumnCount] = nullptr;
  // A local copy, so whatever the request stores in it does not reach the caller.
  int columnCount = kIfColumnCount;
  return GetMibTable(address, columns, rows, rowCount, &columnCount, community, timeoutMs, retries);
}

int GetMib2Config(const char* address, char (*values)[256], const char* community, long timeoutMs,
                  int retries) {
  if (values == nullptr) return kZarnBadArgument;
  // sysDescr, sysContact, sysLocation, sysObjectID.
  const char* oids[] = {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.6.0",
                        "1.3.6.1.2.1.1.2.0"};
  _smObj objects[4] = {};
  for (int i = 0; i < 4; ++i) CopyText(objects[i].oid, sizeof objects[i].oid, oids[i]);
  int result = GetMibObjects(address, objects, 4, community, timeoutMs, retries);
  // On failure `values` is left untouched.
  if (result != kZarnSuccess) return result;
  // The caller provides four rows of 256 bytes, filled in the order of `oids`, which is not
  // numeric: the object id comes last.
  for (int i = 0; i < 4; ++i) CopyText(values[i], 256, objects[i].value);
  return kZarnSuccess;
}

}  // namespace cvd::radio
