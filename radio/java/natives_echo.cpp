// Natives of the ICMP operations: isIPReachable and pollNodes (PingMulti).
#include <com_Vantorel_ZarnNative_ZarnSnmpApi.h>

#include "radio/api/zarn_server_api.h"
#include "radio/java/java_text.h"
#include "radio/java/java_values.h"

using namespace cvd::radio::jni;

namespace {

constexpr int kHostNameSize = 64;
constexpr int kLocalAddressSize = 20;

// Pins the elements of an int[] and releases them with copy-back when it goes.
class PinnedInts {
 public:
  PinnedInts(JNIEnv* env, jintArray array)
      : env_(env), array_(array), elements_(env->GetIntArrayElements(array, nullptr)) {}
  ~PinnedInts() {
    if (elements_ != nullptr) env_->ReleaseIntArrayElements(array_, elements_, 0);
  }
  PinnedInts(const PinnedInts&) = delete;
  PinnedInts& operator=(const PinnedInts&) = delete;

  jint* data() const { return elements_; }

 private:
  JNIEnv* env_;
  jintArray array_;
  jint* elements_;
};

// Writes text into element 0 of a String[] when there is text.
void WriteFirstText(JNIEnv* env, jobjectArray array, const char* text, std::size_t size) {
  if (array != nullptr && text[0] != '\0') WriteText(env, array, 0, text, size);
}

}  // namespace

extern "C" {

// hostName[0] receives the host's name when one came back and localAddress[0] the address at
// which the echo reply arrived; either array may be null, but not empty.
JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_isIPReachable(
    JNIEnv* env, jclass, jstring host, jobjectArray hostName, jlong timeout, jint retries,
    jobjectArray localAddress) {
  NativeText hostText(env, host);
  if (!hostText || (hostName != nullptr && !Holds(env, hostName, 1)) ||
      (localAddress != nullptr && !Holds(env, localAddress, 1)))
    return kZarnBadArgument;
  char name[kHostNameSize] = {};
  char local[kLocalAddressSize] = {};
  int result = isIPReachable(hostText.data(), hostName != nullptr ? name : nullptr,
                             TimeoutMs(timeout), retries, local);
  WriteFirstText(env, hostName, name, sizeof name);
  WriteFirstText(env, localAddress, local, sizeof local);
  return result;
}

// hosts and rtt must hold count elements. rtt is written in place.
JNIEXPORT jint JNICALL Java_com_Vantorel_ZarnNative_ZarnSnmpApi_pollNodes(JNIEnv* env, jclass,
                                                                          jobjectArray hosts,
                                                                          jint count, jlong timeout,
                                                                          jintArray rtt) {
  if (count <= 0 || !Holds(env, hosts, count) || !Holds(env, rtt, count)) return kZarnBadArgument;
  NativeTextList hostTexts;
  if (!hostTexts.Read(env, hosts, count)) return kZarnBadArgument;
  PinnedInts times(env, rtt);
  if (times.data() == nullptr) return kZarnSnmpFailure;
  return PingMulti(hostTexts.data(), count, TimeoutMs(timeout), times.data());
}

}  // extern "C"
