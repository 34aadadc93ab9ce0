// Turning one received SNMPv1 trap into an action item: generic traps with their bindings as
// text (named through the MIB store when there is one), agent traps as system-information or
// event-log records. The items of generic traps are those the database thread is done with,
// taken back a run at a time and filled in place: a trap costs no allocation once the items
// have the room its texts need.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mib/store/mib_records.h"
#include "receiver/core/action_queue.h"
#include "receiver/core/drop_report.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trap_records.h"
#include "receiver/core/trapsink.h"
#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

class TrapProcessor {
 public:
  TrapProcessor(const ReceiverLog& log, ActionQueue& queue, const _MIB_LIST* store = nullptr)
      : log_(log),
        queue_(queue),
        store_(store),
        dropped_(log, kTagRxTraps, 240, "Dropped Trap...no buffers: %llu traps dropped.\n"),
        unreadableAgentTraps_(log, kTagRxTraps, 242,
                              "Dropped %llu agent traps that could not be read.\n") {}

  // The MIB store that names generic traps' bindings from now on (set before traps come).
  void setStore(const _MIB_LIST* store) { store_ = store; }

  // Takes back up to `count` items the database thread is done with, for the next traps: one
  // lock for a run of traps.
  void prepare(std::size_t count) { queue_.reuse(spare_, count); }
  // The message of the item the next generic trap goes in: a decoder that fills it saves the
  // copy (it keeps what it held until it is filled).
  snmp::SnmpPdu& nextMessage() { return spareItem().pdu; }

  // The generic path: 2000, also when the queue refused the item. The second form hands the
  // message itself on with the item instead of a copy of it.
  int processAllTraps(const snmp::SnmpPdu& received);
  int processAllTraps(snmp::SnmpPdu&& received);
  // The agent path: 2000, or 2005 for a specific number other than 1, 2 and 3.
  int processHcyTraps(const snmp::SnmpPdu& received, std::int64_t now);

  // The generic trap's record: addresses, codes, time-stamp, each binding's value text, the
  // bindings as one text and the enterprise's name (named through `store` when given). The
  // second form fills `record` in place, keeping the room of its texts.
  static TrapRecord MakeTrapRecord(const snmp::SnmpPdu& received, const _MIB_LIST* store = nullptr);
  static void FillTrapRecord(const snmp::SnmpPdu& received, const _MIB_LIST* store,
                             TrapRecord& record);

  // Counts an agent trap that cannot be read: a generic code other than 6, bindings that do
  // not match its layout, or a specific number other than 1, 2 and 3.
  void dropAgentTrap() { unreadableAgentTraps_.add(); }

  // Drops `count` traps unread because the queue is full (full() said so): counted by the
  // queue as refused and told in the same line as the traps it refused.
  void dropForFullQueue(std::uint64_t count) {
    queue_.refuse(count);
    dropped_.add(count);
  }
  // The traps the queue refused so far, read or not.
  std::uint64_t droppedTraps() const { return dropped_.total(); }

 private:
  void hand(int kind, snmp::SnmpPdu pdu, ItemRecord record);
  ActionItem& spareItem();

  const ReceiverLog& log_;
  ActionQueue& queue_;
  const _MIB_LIST* store_;
  // Items taken back for the next generic traps; the last is the one the next trap goes in.
  std::vector<std::unique_ptr<ActionItem>> spare_;
  // Every trap the queue refused, told at most once per interval.
  DropReport dropped_;
  DropReport unreadableAgentTraps_;
};

}  // namespace cvd::receiver
