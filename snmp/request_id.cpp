/*
 * Steps a mutex-guarded counter to give out request ids, through one generator that the whole
 * process shares.
 */
#include "snmp/request_id.h"

namespace cvd::snmp {

namespace {

constexpr std::int32_t kFirstRequestId = 1001;
constexpr std::int32_t kWrappedRequestId = 1000;
constexpr std::int32_t kMaxRequestId = 2147483647;

constinit RequestIdGenerator processRequestIds;

}  // namespace

std::int32_t RequestIdGenerator::Next() {
  std::lock_guard lock(mutex_);
  if (counter_ == 0) {
    counter_ = kFirstRequestId;
  } else {
    // Testing before adding keeps the signed counter from ever overflowing.
    counter_ = counter_ >= kMaxRequestId - 1 ? kWrappedRequestId : counter_ + 1;
  }
  return counter_;
}

std::int32_t NextRequestId() { return processRequestIds.Next(); }

}  // namespace cvd::snmp
