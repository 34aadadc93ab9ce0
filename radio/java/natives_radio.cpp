// Natives of the radio operations: family and identity, firmware parameters and image, file
// transfers. A null string or array gives -3 without reaching the radio.
#include <com_Vantorel_ZarnNative_ZarnSnmpApi.h>

#include <cstdio>

#include "radio/api/radio_objects.h"
#include "radio/api/zarn_server_api.h"
#include "radio/java/java_text.h"
#include "radio/java/java_values.h"

using namespace cvd::radio::jni;

namespace {

constexpr const char* kNullTftpAddressNote =
    "\n Tftp Server Address cannot be set to NULL. Defaults to local IP address";

// Room for the longest value list of any family (11 firmware parameters of family 1).
constexpr int kMaxRadioValues = 11;

}  // namespace

extern "C" {

// family[0] is written whenever the radio was asked: the family found, or -1.
JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_getRadioConfig(JNIEnv* env, jclass,
                                                                               jstring address,
                                                                               jintArray family,
                                                                               jobjectArray values,
                                                                               jstring community) {
  // Both strings are converted before either is tested. If the first conversion leaves an
  // exception pending, the NativeText constructor sees it and returns at once, so the second makes
  // no further calls into Java.
  NativeText addressText(env, address);
  NativeText communityText(env, community);
  // The order matters: HasFirst calls into the virtual machine, and it is reached only when both
  // conversions succeeded and no exception is pending.
  if (!addressText || !communityText || !HasFirst(env, family) || values == nullptr)
    return kZarnBadArgument;
  // Zeroed, so a row the operation leaves untouched reaches Java as an empty string.
  char texts[kMaxRadioValues][256] = {};
  int found = -1;
  int result = getRadioConfig(addressText.data(), &found, texts, communityText.data());
  // Stored before the values, because WriteTexts can leave an exception pending, after which the
  // array could no longer be written.
  SetFirst(env, family, found);
  // The family just found decides how many rows count as values. WriteTexts also limits them to
  // the length of the Java array, so a short array receives only the first ones.
  if (result == kZarnSuccess)
    WriteTexts(env, values, texts, cvd::radio::RadioConfigValueCount(found));
  return result;
}

JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_getFWParams(
    JNIEnv* env, jclass, jstring address, jint family, jobjectArray values, jstring community) {
  NativeText addressText(env, address);
  NativeText communityText(env, community);
  if (!addressText || !communityText || values == nullptr) return kZarnBadArgument;
  char texts[kMaxRadioValues][256] = {};
  int result = getFWParams(addressText.data(), family, texts, communityText.data());
  // Here the family comes from the caller, and the same number selects the count. That count must
  // not exceed kMaxRadioValues, the number of rows in texts; family 1 uses all 11.
  if (result == kZarnSuccess)
    WriteTexts(env, values, texts, cvd::radio::FirmwareValueCount(family));
  return result;
}

JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_activateFWImage(
    JNIEnv* env, jclass, jstring address, jint family, jint image, jstring community) {
  NativeText addressText(env, address);
  NativeText communityText(env, community);
  if (!addressText || !communityText) return kZarnBadArgument;
  // Only the strings are checked in this native; family and image reach the operation as Java gave
  // them.
  return activateFWImage(addressText.data(), family, image, communityText.data());
}

// Kept for front ends that still call it: the radios choose their default image themselves.
JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_setDefaultFWImage(JNIEnv*, jclass,
                                                                                  jstring, jint,
                                                                                  jstring) {
  // The arguments are ignored, so even null strings give 0 here and not kZarnBadArgument.
  return 0;
}

JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_downloadFile(
    JNIEnv* env, jclass, jint kind, jstring address, jint family, jstring fileName, jint index,
    jstring community) {
  NativeText addressText(env, address);
  NativeText fileNameText(env, fileName);
  NativeText communityText(env, community);
  // An empty string passes this test, since it converts to a buffer holding just the NUL; only
  // null or a failed conversion is refused.
  if (!addressText || !fileNameText || !communityText) return kZarnBadArgument;
  return downloadFile(kind, addressText.data(), family, fileNameText.data(), index,
                      communityText.data());
}

JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_uploadFile(
    JNIEnv* env, jclass, jint kind, jstring address, jint family, jstring fileName,
    jstring community) {
  NativeText addressText(env, address);
  NativeText fileNameText(env, fileName);
  NativeText communityText(env, community);
  if (!addressText || !fileNameText || !communityText) return kZarnBadArgument;
  // The pointers are valid only during this call, as the three buffers are freed when the native
  // returns.
  return uploadFile(kind, addressText.data(), family, fileNameText.data(), communityText.data());
}

JNIEXPORT void JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_setTftpServerAddress(
    JNIEnv* env, jclass, jstring address) {
  // Null is tested before converting because an empty NativeText could also mean a failed
  // conversion, and the note is meant for null alone. The address set earlier is left as it was.
  if (address == nullptr) {
    std::fputs(kNullTftpAddressNote, stdout);
    std::fflush(stdout);
    return;
  }
  NativeText addressText(env, address);
  // This native returns nothing, so after a failed conversion the pending exception is the only
  // sign Java gets.
  if (addressText) setTftpServerAddress(addressText.data());
}

}  // extern "C"
