// Turning one received SNMPv1 trap into an action item: generic traps with their bindings as
// text, agent traps as system-information or event-log records.
#pragma once

#include <cstdint>

#include "receiver/core/action_queue.h"
#include "receiver/core/drop_report.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_records.h"
#include "receiver/core/trapsink.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

class TrapProcessor {
 public:
  TrapProcessor(const ReceiverLog& log, ActionQueue& queue)
      : log_(log),
        queue_(queue),
        dropped_(log, kTagRxTraps, 240, "Dropped Trap...no buffers: %llu traps dropped.\n"),
        unreadableAgentTraps_(log, kTagRxTraps, 242,
                              "Dropped %llu agent traps that could not be read.\n") {}

  // The generic path: 2000, also when the queue refused the item. The second form hands the
  // message itself on with the item instead of a copy of it.
  int processAllTraps(const snmp::SnmpPdu& received);
  int processAllTraps(snmp::SnmpPdu&& received);
  // The agent path: 2000, or 2005 for a specific number other than 1, 2 and 3.
  int processHcyTraps(const snmp::SnmpPdu& received, std::int64_t now);

  // The generic trap's record: addresses, codes, time-stamp and each binding's value text.
  static TrapRecord MakeTrapRecord(const snmp::SnmpPdu& received);

  // Counts an agent trap that cannot be read: a generic code other than 6, bindings that do
  // not match its layout, or a specific number other than 1, 2 and 3.
  void dropAgentTrap() { unreadableAgentTraps_.add(); }

  // The traps the queue refused so far.
  std::uint64_t droppedTraps() const { return dropped_.total(); }

 private:
  void hand(int kind, snmp::SnmpPdu pdu, ItemRecord record);

  const ReceiverLog& log_;
  ActionQueue& queue_;
  // Every trap the queue refused, told at most once per interval.
  DropReport dropped_;
  DropReport unreadableAgentTraps_;
};

}  // namespace cvd::receiver
