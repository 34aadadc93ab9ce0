/*
 * Builds the action items that carry traps to the queue, along two paths. A generic trap is
 * written into the last spare item, its message first and then the record derived from that
 * message, and the item is offered to the queue; a refused item stays as the spare for the next
 * trap. An agent trap is extracted by its specific number into a record and travels in a newly
 * allocated item. Refusals by the queue and agent traps that cannot be read go to separate drop
 * counts.
 */
#include "receiver/core/trap_processing.h"

#include <memory>

#include "db/odbc/text_value.h"
#include "mib/store/tree_queries.h"
#include "receiver/core/agent_traps.h"
#include "receiver/core/varbind_text.h"

namespace cvd::receiver {

namespace {
constexpr std::size_t kFieldText = 255;

// Cut to the size of a Text column, counted in characters.
std::string Cut(std::string text) { return db::CutUtf8Characters(std::move(text), kFieldText); }

// `to` becomes `from` cut to the size of a Text column, in the room `to` has.
void AssignCut(std::string& to, std::string_view from) {
  to.assign(from);
  to = Cut(std::move(to));
}

// The enterprise's node name from the store, when it has the node.
void NameEnterprise(TrapRecord& record, const _MIB_LIST* store) {
  // A reused record still holds the last trap's name, so it is cleared before the early returns.
  record.enterpriseName.clear();
  if (store == nullptr || !store->root) return;
  if (const mib::MibNode* node = mib::FindNodeGivenOid(record.enterpriseOid, store->root.get())) {
    record.enterpriseName.assign(node->name, 0, kFieldText);
  }
}
}  // namespace

TrapRecord TrapProcessor::MakeTrapRecord(const snmp::SnmpPdu& received, const _MIB_LIST* store) {
  TrapRecord record;
  FillTrapRecord(received, store, record);
  return record;
}

void TrapProcessor::FillTrapRecord(const snmp::SnmpPdu& received, const _MIB_LIST* store,
                                   TrapRecord& record) {
  record.source = received.agentAddress.ToText();
  record.severity = 0;
  // The cut comes last, so the limit holds for the escaped text.
  record.community = Cut(EscapeControlBytes(received.community));
  // The trap thread has put the receipt time in requestId; the unsigned cast undoes its wrap, so
  // 2147483648 seconds, held there as -2147483648, reads as 2147483648 again.
  record.timeStamp = static_cast<std::uint32_t>(received.requestId);
  record.trapName.clear();
  AssignCut(record.enterpriseOid, received.enterprise);
  // Looks up record.enterpriseOid, so it must follow the line that fills it.
  NameEnterprise(record, store);
  record.genericTrap = received.errorStatus;
  record.specificTrap = received.errorIndex;
  record.varbinds.resize(received.varbinds.size());
  for (std::size_t i = 0; i < received.varbinds.size(); ++i) {
    const snmp::SnmpVarbind& varbind = received.varbinds[i];
    VarbindText& text = record.varbinds[i];
    AssignCut(text.oid, varbind.oid());
    text.syntax = varbind.syntax();
    AssignValueText(varbind, text.value);
  }
  AssignVarbindsText(record, store, record.varbindsText);
}

// Repeated calls give the same item until the queue takes it, provided prepare() does not run in
// between; that is how processAllTraps() finds the message a decoder filled through nextMessage().
ActionItem& TrapProcessor::spareItem() {
  if (spare_.empty()) spare_.push_back(std::make_unique<ActionItem>());
  return *spare_.back();
}

void TrapProcessor::hand(int kind, snmp::SnmpPdu pdu, ItemRecord record) {
  auto item = std::make_unique<ActionItem>();
  item->kind = kind;
  item->pdu = std::move(pdu);
  item->record = std::move(record);
  // A refused item still belongs to this pointer and is freed on return.
  if (!queue_.put(item)) dropped_.add();
}

int TrapProcessor::processAllTraps(const snmp::SnmpPdu& received) {
  snmp::SnmpPdu& message = nextMessage();
  // A message already decoded into the spare item is not copied onto itself.
  if (&received != &message) message = received;
  return processAllTraps(std::move(message));
}

int TrapProcessor::processAllTraps(snmp::SnmpPdu&& received) {
  log_.write(LogWhen::Trace, kTagRxTraps, 220, "Enter QwrxProcessAllTraps().\n");
  ActionItem& item = spareItem();
  if (&received != &item.pdu) item.pdu = std::move(received);
  auto* record = std::get_if<TrapRecord>(&item.record);
  // Only an item whose variant holds something else gets a new record; a reused TrapRecord keeps
  // its strings' room.
  if (record == nullptr) record = &item.record.emplace<TrapRecord>();
  // Reads item.pdu, because `received` may have been moved from by now.
  FillTrapRecord(item.pdu, store_, *record);
  item.kind = kItemGenericTrap;
  // Taken by the queue, or kept for the next trap when it refused it.
  if (!queue_.put(spare_.back())) dropped_.add();
  // A null pointer means the queue took the item; left in the list, the next spareItem() would
  // dereference it.
  if (!spare_.back()) spare_.pop_back();
  log_.write(LogWhen::Trace, kTagRxTraps, 246, "Exit QwrxProcessAllTraps().\n");
  return kStatusSuccess;
}

int TrapProcessor::processHcyTraps(const snmp::SnmpPdu& received, std::int64_t now) {
  log_.write(LogWhen::Trace, kTagRxTraps, 260, "Enter QwrxProcessHcyTraps().\n");
  int result = kStatusSuccess;
  std::string agent = received.agentAddress.ToText();
  // errorIndex holds the specific trap number; 0, though equal to kItemGenericTrap, falls to the
  // default.
  switch (received.errorIndex) {
    case kItemSysInfo:
      if (auto record = ExtractSysInfo(received, now)) {
        hand(kItemSysInfo, received, std::move(*record));
      } else {
        log_.write(
            LogWhen::Warning, kTagRxTraps, 268,
            StringPrintf("Error extracting sys event trap from system %s.\n", agent.c_str()));
        // The result stays kStatusSuccess here; only an unknown specific number changes it.
        dropAgentTrap();
      }
      break;
    case kItemWinEvent:
      if (auto record = ExtractWinEvent(received, now)) {
        hand(kItemWinEvent, received, std::move(*record));
      } else {
        log_.write(
            LogWhen::Warning, kTagRxTraps, 277,
            StringPrintf("Error extracting win event trap from system %s.\n", agent.c_str()));
        dropAgentTrap();
      }
      break;
    case kItemIgnored:
      break;
    default:
      log_.write(LogWhen::Info, kTagRxTraps, 284,
                 StringPrintf("Got unknown hcy trap %d from systems %s.\n", received.errorIndex,
                              agent.c_str()));
      dropAgentTrap();
      result = kStatusBadItem;
      break;
  }
  log_.write(LogWhen::Trace, kTagRxTraps, 290, "Exit QwrxProcessHcyTraps().\n");
  return result;
}

}  // namespace cvd::receiver
