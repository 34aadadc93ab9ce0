// The Java classes, methods and fields the natives use, looked up once when the virtual
// machine loads the library (JNI_OnLoad) and read-only afterwards, so any Java thread may use
// them.
#pragma once

#include <jni.h>

namespace cvd::radio::jni {

struct JavaRefs {
  jclass stringClass = nullptr;         // global reference to java/lang/String
  jclass valueClass = nullptr;          // global reference to ZarnSnmpApi$snmpData
  jobject charset = nullptr;            // global reference to the charset of every string: UTF-8
  jmethodID stringFromBytes = nullptr;  // String(byte[], Charset)
  jmethodID getBytes = nullptr;         // byte[] String.getBytes(Charset)
  jfieldID sOid = nullptr;
  jfieldID sVal = nullptr;
  jfieldID nType = nullptr;
};

const JavaRefs& Refs();

}  // namespace cvd::radio::jni
