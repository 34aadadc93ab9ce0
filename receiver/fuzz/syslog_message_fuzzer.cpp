// Fuzz target of the syslog receiver: the input is one datagram as the syslog thread receives
// it (dropped when longer than a message may be, ended by a zero byte), turned into the queued
// event-log record and the agent trap that carries it. The trap must encode and decode back
// with the record's text intact, since the viewers and the alert rules read it from there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "receiver/core/action_queue.h"
#include "receiver/core/pacing_clock.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "receiver/syslog/syslog_thread.h"
#include "snmp/snmp_exceptions.h"

namespace {

using namespace cvd::receiver;

// The 10th binding of the event trap holds the record's description.
constexpr int kDescriptionBinding = 9;

struct Receiver {
  Receiver() : thread(config, log, queue, clock) {
    ResetConfig(config);
    queue.setAccepting(true);
  }
  QwrxConfig config;
  ReceiverLog log;
  PacingClock clock;
  ActionQueue queue;
  SyslogThread thread;
};

void CheckTrapCarriesRecord(const ActionItem& item) {
  const auto* record = std::get_if<WinEventRecord>(&item.record);
  if (item.kind != kItemWinEvent || record == nullptr) __builtin_trap();
  std::vector<std::uint8_t> encoded;
  cvd::snmp::SnmpPdu decoded;
  try {
    encoded = item.pdu.EncodePdu();
    decoded.DecodeMessage(encoded.data(), encoded.size());
  } catch (cvd::snmp::SnmpExceptions) {
    __builtin_trap();
  }
  const cvd::snmp::SnmpVarbind* description = decoded.VarbindAt(kDescriptionBinding);
  if (description == nullptr || description->GetText() != record->description.value_or("")) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Receiver receiver;
  if (size > kMaxSyslogMessage) return 0;
  // The receive buffer: the datagram and the zero byte the thread puts after it.
  auto buffer = std::make_unique<char[]>(size + 1);
  if (size != 0) std::memcpy(buffer.get(), data, size);
  buffer[size] = '\0';
  if (receiver.thread.processMsg("127.0.0.1", buffer.get(), size) != kStatusSuccess) return 0;
  std::unique_ptr<ActionItem> item = receiver.queue.take(std::chrono::milliseconds(0));
  if (!item) __builtin_trap();
  CheckTrapCarriesRecord(*item);
  return 0;
}
