// Strings between Java and the radio API: a Java string becomes its UTF-8 bytes with a
// terminating NUL, and native text becomes a Java string decoded from UTF-8.
#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace cvd::radio::jni {

// Owns one local reference and deletes it when it goes, so loops over arrays never pile up
// references.
template <typename T>
class LocalRef {
 public:
  LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  ~LocalRef() {
    if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }

 private:
  JNIEnv* env_;
  T ref_;
};

// The element of a Java object array; null for a null element or when an exception is
// pending.
LocalRef<jobject> ElementAt(JNIEnv* env, jobjectArray array, jsize index);

// The bytes of a Java string for the operations. Null when the string is null or could not
// be converted (an exception is then pending: a java/lang/OutOfMemoryError when the copy
// could not be allocated).
class NativeText {
 public:
  NativeText(JNIEnv* env, jstring text);

  char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return bytes_ != nullptr; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

// The texts of elements [0, count) of a String[] as a list of pointers ended by a null
// pointer, as the operations that take several texts want them.
class NativeTextList {
 public:
  // False when an element is null or could not be converted.
  bool Read(JNIEnv* env, jobjectArray strings, jsize count);
  char** data() { return pointers_.data(); }

 private:
  std::vector<NativeText> texts_;
  std::vector<char*> pointers_;
};

// A Java string of the text in a field of `size` bytes (up to its NUL); null when it could
// not be made (an exception is then pending).
jstring NewJavaString(JNIEnv* env, const char* text, std::size_t size);

}  // namespace cvd::radio::jni
