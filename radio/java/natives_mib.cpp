// Natives of the GET, SET and table operations: getMibObjects, setMibObjects, getMIB2Config,
// getIfTable and getMibTable. A null string or array, or an array shorter than the count or
// capacity it comes with, gives -3 without reaching the network.
#include <com_Vantorel_ZarnNative_ZarnSnmpApi.h>

#include <vector>

#include "radio/api/zarn_server_api.h"
#include "radio/java/java_text.h"
#include "radio/java/java_values.h"

using namespace cvd::radio::jni;

namespace {

constexpr int kIfTableColumns = 14;
constexpr int kIfTableRows = 5;
constexpr int kMib2Values = 4;

// What a GET or a SET native converts: the address, the community and count records built
// from objects (with their values when withValue).
struct ObjectRequest {
  ObjectRequest(JNIEnv* env, jstring addressString, jobjectArray objects, jint count,
                jstring communityString, bool withValue)
      : address(env, addressString), community(env, communityString) {
    valid = address && community && ReadObjects(env, objects, count, withValue, records);
  }
  explicit operator bool() const { return valid; }

  NativeText address;
  NativeText community;
  std::vector<_smObj> records;
  bool valid = false;
};

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_getMibObjects(
    JNIEnv* env, jclass, jstring address, jobjectArray objects, jint count, jstring community,
    jlong timeout, jint retries) {
  ObjectRequest request(env, address, objects, count, community, false);
  if (!request) return kZarnBadArgument;
  int result = getMibObjects(request.address.data(), request.records.data(), count,
                             request.community.data(), TimeoutMs(timeout), retries);
  if (result == kZarnSuccess) WriteValues(env, objects, request.records);
  return result;
}

JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_setMibObjects(
    JNIEnv* env, jclass, jstring address, jobjectArray objects, jint count, jstring community,
    jlong timeout, jint retries) {
  ObjectRequest request(env, address, objects, count, community, true);
  if (!request) return kZarnBadArgument;
  return setMibObjects(request.address.data(), request.records.data(), count,
                       request.community.data(), TimeoutMs(timeout), retries);
}

JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_getMIB2Config(
    JNIEnv* env, jclass, jstring address, jobjectArray values, jstring community, jlong timeout,
    jint retries) {
  NativeText addressText(env, address);
  NativeText communityText(env, community);
  if (!addressText || !communityText || values == nullptr) return kZarnBadArgument;
  char texts[kMib2Values][256] = {};
  int result =
      getMIB2Config(addressText.data(), texts, communityText.data(), TimeoutMs(timeout), retries);
  if (result == kZarnSuccess) WriteTexts(env, values, texts, kMib2Values);
  return result;
}

// Room for 5 interfaces when all are asked for, else for the one; rows[r] may be shorter
// than the 14 columns, and only the columns it has are written.
JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_getIfTable(
    JNIEnv* env, jclass, jstring address, jobjectArray rows, jintArray rowCount, jint ifIndex,
    jstring community, jlong timeout, jint retries) {
  NativeText addressText(env, address);
  NativeText communityText(env, community);
  if (!addressText || !communityText || rows == nullptr || !HasFirst(env, rowCount))
    return kZarnBadArgument;
  int capacity = ifIndex < 0 ? kIfTableRows : 1;
  RecordTable table(capacity, kIfTableColumns);
  int found = capacity;
  int result = getIfTable(addressText.data(), table.rows(), &found, ifIndex, communityText.data(),
                          TimeoutMs(timeout), retries);
  SetFirst(env, rowCount, found);
  if (result == kZarnSuccess) table.WriteCells(env, rows, found, kIfTableColumns);
  return result;
}

// rowCount[0] and columnCount[0] are the capacities; rows must hold that many cells and
// columns that many OIDs.
JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_getMibTable(
    JNIEnv* env, jclass, jstring address, jobjectArray columns, jobjectArray rows,
    jintArray rowCount, jintArray columnCount, jstring community, jlong timeout, jint retries) {
  NativeText addressText(env, address);
  NativeText communityText(env, community);
  if (!addressText || !communityText || !HasFirst(env, rowCount) || !HasFirst(env, columnCount))
    return kZarnBadArgument;
  int rowCapacity = First(env, rowCount);
  int columnCapacity = First(env, columnCount);
  NativeTextList columnOids;
  if (rowCapacity <= 0 || columnCapacity <= 0 || !Holds(env, columns, columnCapacity) ||
      !columnOids.Read(env, columns, columnCapacity) ||
      !HoldsCells(env, rows, rowCapacity, columnCapacity))
    return kZarnBadArgument;
  RecordTable table(rowCapacity, columnCapacity);
  int foundRows = rowCapacity, foundColumns = columnCapacity;
  int result = getMibTable(addressText.data(), columnOids.data(), table.rows(), &foundRows,
                           &foundColumns, communityText.data(), TimeoutMs(timeout), retries);
  SetFirst(env, rowCount, foundRows);
  SetFirst(env, columnCount, foundColumns);
  if (result == kZarnSuccess) table.WriteCells(env, rows, foundRows, foundColumns);
  return result;
}

}  // extern "C"
