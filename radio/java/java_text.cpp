/*
 * Converts strings through Java byte arrays, with the charset and method IDs held in Refs(), so
 * JNI_OnLoad must have filled those first. NativeText copies the result of getBytes into its own
 * buffer, and NativeTextList gathers such buffers behind a pointer array. NewJavaString goes the
 * other way. Failures show as null or false, with any Java exception left pending for the caller.
 */
#include "radio/java/java_text.h"

#include <cstring>
#include <new>

#include "radio/java/java_refs.h"

namespace cvd::radio::jni {

LocalRef<jobject> ElementAt(JNIEnv* env, jobjectArray array, jsize index) {
  jobject element = env->GetObjectArrayElement(array, index);
  if (env->ExceptionCheck()) return {env, nullptr};
  return {env, element};
}

NativeText::NativeText(JNIEnv* env, jstring text) {
  // After a failed conversion the native returns; nothing more may run with its exception.
  if (text == nullptr || env->ExceptionCheck() || env->EnsureLocalCapacity(2) != 0) return;
  LocalRef<jbyteArray> bytes(
      env, static_cast<jbyteArray>(env->CallObjectMethod(text, Refs().getBytes, Refs().charset)));
  if (env->ExceptionCheck() || !bytes) return;
  jsize length = env->GetArrayLength(bytes.get());
  // One byte extra holds the NUL, so an empty string still gets a buffer and differs from a null
  // one. With nothrow, a failed allocation becomes a Java exception instead of a C++ one leaving
  // the native.
  std::unique_ptr<char[]> copy(new (std::nothrow) char[std::size_t(length) + 1]);
  if (copy == nullptr) {
    jclass outOfMemory = env->FindClass("java/lang/OutOfMemoryError");
    if (outOfMemory != nullptr) env->ThrowNew(outOfMemory, nullptr);
    return;
  }
  env->GetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<jbyte*>(copy.get()));
  if (env->ExceptionCheck()) return;
  copy[length] = '\0';
  bytes_ = std::move(copy);
  size_ = std::size_t(length);
}

bool NativeTextList::Read(JNIEnv* env, jobjectArray strings, jsize count) {
  texts_.clear();
  texts_.reserve(std::size_t(count));
  for (jsize i = 0; i < count; ++i) {
    LocalRef<jobject> element = ElementAt(env, strings, i);
    texts_.emplace_back(env, static_cast<jstring>(element.get()));
    if (!texts_.back()) return false;
  }
  // The pointers borrow the buffers in texts_ and last only as long as those. Three strings give
  // four pointers, the last one null.
  pointers_.clear();
  for (NativeText& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
  return true;
}

jstring NewJavaString(JNIEnv* env, const char* text, std::size_t size) {
  if (env->ExceptionCheck() || env->EnsureLocalCapacity(2) != 0) return nullptr;
  // A field filled to its end has no NUL, so the search stops at size.
  auto length = static_cast<jsize>(strnlen(text, size));
  LocalRef<jbyteArray> bytes(env, env->NewByteArray(length));
  if (!bytes) return nullptr;
  env->SetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<const jbyte*>(text));
  if (env->ExceptionCheck()) return nullptr;
  jobject string =
      env->NewObject(Refs().stringClass, Refs().stringFromBytes, bytes.get(), Refs().charset);
  if (env->ExceptionCheck()) return nullptr;
  return static_cast<jstring>(string);
}

}  // namespace cvd::radio::jni
