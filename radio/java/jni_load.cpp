// Loading and unloading of the library by a Java virtual machine (JNI 1.2).
//
// Strings cross as UTF-8 rather than in the platform's default character set: the default
// depends on the locale the JVM was started in (US-ASCII in the C locale turns every other
// letter into '?'), while the radios' file names must be the same bytes that the TFTP server
// finds on disk.
#include "radio/java/java_refs.h"

namespace cvd::radio::jni {

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_2;
constexpr const char* kValueClass = "com/Vantorel/ZarnNative/ZarnSnmpApi$snmpData";

JavaRefs gRefs;

JNIEnv* Environment(JavaVM* vm) {
  void* env = nullptr;
  if (vm->GetEnv(&env, kJniVersion) != JNI_OK) return nullptr;
  return static_cast<JNIEnv*>(env);
}

// A global reference to a class; the local one is dropped.
jclass GlobalClass(JNIEnv* env, const char* name) {
  jclass local = env->FindClass(name);
  if (local == nullptr) return nullptr;
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

jobject Utf8Charset(JNIEnv* env) {
  jclass charsets = env->FindClass("java/nio/charset/StandardCharsets");
  if (charsets == nullptr) return nullptr;
  jobject global = nullptr;
  jfieldID field = env->GetStaticFieldID(charsets, "UTF_8", "Ljava/nio/charset/Charset;");
  if (field != nullptr) {
    jobject local = env->GetStaticObjectField(charsets, field);
    if (local != nullptr) global = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
  }
  env->DeleteLocalRef(charsets);
  return global;
}

void Drop(JNIEnv* env) {
  if (gRefs.stringClass != nullptr) env->DeleteGlobalRef(gRefs.stringClass);
  if (gRefs.valueClass != nullptr) env->DeleteGlobalRef(gRefs.valueClass);
  if (gRefs.charset != nullptr) env->DeleteGlobalRef(gRefs.charset);
  gRefs = JavaRefs{};
}

bool Load(JNIEnv* env) {
  gRefs.stringClass = GlobalClass(env, "java/lang/String");
  if (gRefs.stringClass == nullptr) return false;
  gRefs.valueClass = GlobalClass(env, kValueClass);
  if (gRefs.valueClass == nullptr) return false;
  gRefs.charset = Utf8Charset(env);
  if (gRefs.charset == nullptr) return false;
  gRefs.stringFromBytes =
      env->GetMethodID(gRefs.stringClass, "<init>", "([BLjava/nio/charset/Charset;)V");
  gRefs.getBytes =
      env->GetMethodID(gRefs.stringClass, "getBytes", "(Ljava/nio/charset/Charset;)[B");
  gRefs.sOid = env->GetFieldID(gRefs.valueClass, "sOid", "Ljava/lang/String;");
  gRefs.sVal = env->GetFieldID(gRefs.valueClass, "sVal", "Ljava/lang/String;");
  gRefs.nType = env->GetFieldID(gRefs.valueClass, "nType", "I");
  return gRefs.stringFromBytes != nullptr && gRefs.getBytes != nullptr && gRefs.sOid != nullptr &&
         gRefs.sVal != nullptr && gRefs.nType != nullptr;
}

}  // namespace

const JavaRefs& Refs() { return gRefs; }

}  // namespace cvd::radio::jni

extern "C" {

// The virtual machine refuses the library (-1) when a class, method or field is missing.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  JNIEnv* env = cvd::radio::jni::Environment(vm);
  if (env == nullptr) return JNI_ERR;
  if (!cvd::radio::jni::Load(env)) {
    cvd::radio::jni::Drop(env);
    return JNI_ERR;
  }
  return cvd::radio::jni::kJniVersion;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void*) {
  JNIEnv* env = cvd::radio::jni::Environment(vm);
  if (env != nullptr) cvd::radio::jni::Drop(env);
}

}  // extern "C"
