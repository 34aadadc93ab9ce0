/*
 * Moves oid, value and type between snmpData objects and _smObj records, and texts into String
 * arrays, using the field IDs from Refs(). Reading is strict: ReadObjects takes each string
 * through StringField and CopyField and gives up at the first misfit. Writing goes through
 * NewJavaString and stops at the first failure, leaving earlier elements already changed. Holds
 * and HoldsCells let a native check array sizes before it starts an operation.
 */
#include "radio/java/java_values.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "radio/java/java_refs.h"
#include "radio/java/java_text.h"

namespace cvd::radio::jni {

namespace {

// Copies a converted text into a record field; false when it does not fit with its NUL or
// holds a NUL of its own (a cut OID would name another object, a cut value would write
// another value).
bool CopyField(char* field, std::size_t fieldSize, const NativeText& text) {
  // The null test comes first because strlen needs a buffer. A field of 8 bytes takes at most 7
  // bytes of text. For a text of 5 bytes with a NUL after the second, strlen gives 2, which
  // differs from 5, and the text is refused.
  if (!text || text.size() >= fieldSize || std::strlen(text.data()) != text.size()) return false;
  std::memcpy(field, text.data(), text.size() + 1);
  return true;
}

// The bytes are copied before the local reference goes, so the result outlives it. A null field
// gives an empty NativeText, which CopyField refuses.
NativeText StringField(JNIEnv* env, jobject object, jfieldID field) {
  LocalRef<jobject> value(env, env->GetObjectField(object, field));
  return NativeText(env, static_cast<jstring>(value.get()));
}

bool SetStringField(JNIEnv* env, jobject object, jfieldID field, const char* text,
                    std::size_t size) {
  LocalRef<jstring> string(env, NewJavaString(env, text, size));
  if (!string) return false;
  env->SetObjectField(object, field, string.get());
  return true;
}

}  // namespace

int TimeoutMs(jlong timeout) {
  // Clamping happens in 64 bits, before the cast: 4294967297 becomes 2147483647, where a bare cast
  // would give 1.
  return static_cast<int>(std::clamp<jlong>(timeout, INT_MIN, INT_MAX));
}

bool HasFirst(JNIEnv* env, jintArray array) { return Holds(env, array, 1); }

// Call HasFirst beforehand: neither this nor SetFirst checks for a null or empty array.
jint First(JNIEnv* env, jintArray array) {
  jint value = 0;
  env->GetIntArrayRegion(array, 0, 1, &value);
  return value;
}

void SetFirst(JNIEnv* env, jintArray array, jint value) {
  env->SetIntArrayRegion(array, 0, 1, &value);
}

bool Holds(JNIEnv* env, jarray array, jsize count) {
  // A count of zero or less passes for any array that is not null, so callers that need a positive
  // count test that themselves.
  return array != nullptr && env->GetArrayLength(array) >= count;
}

bool ReadObjects(JNIEnv* env, jobjectArray objects, int count, bool withValue,
                 std::vector<_smObj>& records) {
  // A negative count must stop here, as the conversion to size_t below would turn it into a huge
  // record count.
  if (count <= 0 || !Holds(env, objects, count)) return false;
  records.assign(std::size_t(count), _smObj{});
  const JavaRefs& refs = Refs();
  for (int i = 0; i < count; ++i) {
    LocalRef<jobject> element = ElementAt(env, objects, i);
    if (!element) return false;
    _smObj& record = records[std::size_t(i)];
    if (!CopyField(record.oid, sizeof record.oid, StringField(env, element.get(), refs.sOid)))
      return false;
    // For a GET, sVal may be null because it is not looked at; value and type keep the zeros from
    // assign.
    if (!withValue) continue;
    if (!CopyField(record.value, sizeof record.value, StringField(env, element.get(), refs.sVal)))
      return false;
    record.type = env->GetIntField(element.get(), refs.nType);
  }
  return true;
}

void WriteValues(JNIEnv* env, jobjectArray objects, const std::vector<_smObj>& records) {
  const JavaRefs& refs = Refs();
  for (std::size_t i = 0; i < records.size(); ++i) {
    LocalRef<jobject> element = ElementAt(env, objects, jsize(i));
    if (!element) return;
    if (!SetStringField(env, element.get(), refs.sVal, records[i].value, sizeof records[i].value))
      return;
    env->SetIntField(element.get(), refs.nType, records[i].type);
  }
}

bool WriteText(JNIEnv* env, jobjectArray strings, jsize index, const char* text, std::size_t size) {
  LocalRef<jstring> string(env, NewJavaString(env, text, size));
  if (!string) return false;
  env->SetObjectArrayElement(strings, index, string.get());
  return !env->ExceptionCheck();
}

void WriteTexts(JNIEnv* env, jobjectArray values, const char (*texts)[256], std::size_t count) {
  // With 4 texts and an array of 2, the first 2 are written; in a longer array the remaining
  // elements keep what they had.
  std::size_t n = std::min(count, std::size_t(env->GetArrayLength(values)));
  for (std::size_t i = 0; i < n; ++i)
    if (!WriteText(env, values, jsize(i), texts[i], sizeof texts[i])) return;
}

RecordTable::RecordTable(int rows, int columns)
    : columns_(columns), cells_(std::size_t(rows) * std::size_t(columns)) {
  // The row pointers point into cells_, which must therefore not be resized after this. With 3
  // columns, row 2 starts at cell 6.
  for (int r = 0; r < rows; ++r) rowPointers_.push_back(cells_.data() + std::size_t(r) * columns_);
}

void RecordTable::WriteCells(JNIEnv* env, jobjectArray rows, int rowCount, int columnCount) const {
  const JavaRefs& refs = Refs();
  // Only the Java side is clipped here; both counts must lie within the size the table was built
  // with.
  rowCount = std::min(rowCount, int(env->GetArrayLength(rows)));
  for (int r = 0; r < rowCount; ++r) {
    LocalRef<jobject> row = ElementAt(env, rows, r);
    // A null row is skipped, but a pending exception ends the whole copy, since further JNI calls
    // may not run with it.
    if (env->ExceptionCheck()) return;
    if (!row) continue;
    auto javaRow = static_cast<jobjectArray>(row.get());
    int columns = std::min(columnCount, int(env->GetArrayLength(javaRow)));
    for (int c = 0; c < columns; ++c) {
      LocalRef<jobject> element = ElementAt(env, javaRow, c);
      if (env->ExceptionCheck()) return;
      if (!element) continue;
      // The stride is the table's own width, not columnCount, which may be smaller: with 14
      // columns, row 1 column 2 is cell 16.
      const _smObj& cell = cells_[std::size_t(r) * columns_ + c];
      if (!SetStringField(env, element.get(), refs.sOid, cell.oid, sizeof cell.oid) ||
          !SetStringField(env, element.get(), refs.sVal, cell.value, sizeof cell.value))
        return;
      env->SetIntField(element.get(), refs.nType, cell.type);
    }
  }
}

bool HoldsCells(JNIEnv* env, jobjectArray rows, int rowCount, int columnCount) {
  if (!Holds(env, rows, rowCount)) return false;
  for (int r = 0; r < rowCount; ++r) {
    LocalRef<jobject> row = ElementAt(env, rows, r);
    auto javaRow = static_cast<jobjectArray>(row.get());
    // A null row fails here too, because Holds is false for a null array.
    if (!Holds(env, javaRow, columnCount)) return false;
    for (int c = 0; c < columnCount; ++c)
      if (!ElementAt(env, javaRow, c)) return false;
  }
  return true;
}

}  // namespace cvd::radio::jni
