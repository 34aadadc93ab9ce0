// Moving the radio API's records and value texts between the natives and their Java arrays
// and snmpData objects.
#pragma once

#include <jni.h>

#include <cstddef>
#include <vector>

#include "radio/api/zarn_server_api.h"

namespace cvd::radio::jni {

// A Java timeout (long, milliseconds) as the 32-bit count the operations take. Values out of
// range saturate rather than wrap, so a huge timeout never turns into a short one.
int TimeoutMs(jlong timeout);

// Whether an int[] has a first element to read and write.
bool HasFirst(JNIEnv* env, jintArray array);
jint First(JNIEnv* env, jintArray array);
void SetFirst(JNIEnv* env, jintArray array, jint value);

// Whether an array holds at least `count` elements (false for a null array).
bool Holds(JNIEnv* env, jarray array, jsize count);

// Records of elements [0, count) of an snmpData[]: the oid from sOid, and with withValue the
// value from sVal and the type from nType. False when an element or one of those strings is
// null, a text does not fit its field, or a conversion failed.
bool ReadObjects(JNIEnv* env, jobjectArray objects, int count, bool withValue,
                 std::vector<_smObj>& records);

// sVal and nType of elements [0, records.size()) from the records.
void WriteValues(JNIEnv* env, jobjectArray objects, const std::vector<_smObj>& records);

// A text of a field of `size` bytes into element `index` of a String[]. False when the
// string could not be made (an exception is then pending).
bool WriteText(JNIEnv* env, jobjectArray strings, jsize index, const char* text, std::size_t size);

// Value texts into a String[]: elements [0, min(length, count)).
void WriteTexts(JNIEnv* env, jobjectArray values, const char (*texts)[256], std::size_t count);

// Zeroed rows of records for the table operations, as the array of row pointers they take.
class RecordTable {
 public:
  RecordTable(int rows, int columns);
  _smObj** rows() { return rowPointers_.data(); }

  // sOid, sVal and nType of rows[r][c] for r < rowCount and c < columnCount, wherever the
  // Java arrays have that element.
  void WriteCells(JNIEnv* env, jobjectArray rows, int rowCount, int columnCount) const;

 private:
  int columns_;
  std::vector<_smObj> cells_;
  std::vector<_smObj*> rowPointers_;
};

// Whether rows (an snmpData[][]) has rowCount rows of at least columnCount elements, none
// of them null.
bool HoldsCells(JNIEnv* env, jobjectArray rows, int rowCount, int columnCount);

}  // namespace cvd::radio::jni
