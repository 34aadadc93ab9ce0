#include "receiver/core/trap_processing.h"

#include <memory>

#include "db/odbc/text_value.h"
#include "receiver/core/agent_traps.h"
#include "receiver/core/varbind_text.h"

namespace cvd::receiver {

namespace {
constexpr std::size_t kFieldText = 255;

// Cut to the size of a Text column, counted in characters.
std::string Cut(std::string text) { return db::CutUtf8Characters(std::move(text), kFieldText); }
}  // namespace

TrapRecord TrapProcessor::MakeTrapRecord(const snmp::SnmpPdu& received) {
  TrapRecord record;
  record.source = received.agentAddress.ToText();
  record.community = Cut(EscapeControlBytes(received.community));
  record.timeStamp = static_cast<std::uint32_t>(received.requestId);
  record.genericTrap = received.errorStatus;
  record.enterpriseOid = Cut(received.enterprise);
  record.specificTrap = received.errorIndex;
  record.varbinds.reserve(received.varbinds.size());
  for (const snmp::SnmpVarbind& varbind : received.varbinds) {
    record.varbinds.push_back(
        {Cut(std::string(varbind.oid())), varbind.syntax(), ValueText(varbind)});
  }
  return record;
}

void TrapProcessor::hand(int kind, snmp::SnmpPdu pdu, ItemRecord record) {
  auto item = std::make_unique<ActionItem>();
  item->kind = kind;
  item->pdu = std::move(pdu);
  item->record = std::move(record);
  if (!queue_.put(item)) dropped_.add();
}

int TrapProcessor::processAllTraps(const snmp::SnmpPdu& received) {
  return processAllTraps(snmp::SnmpPdu(received));
}

int TrapProcessor::processAllTraps(snmp::SnmpPdu&& received) {
  log_.write(LogWhen::Trace, kTagRxTraps, 220, "Enter QwrxProcessAllTraps().\n");
  TrapRecord record = MakeTrapRecord(received);
  hand(kItemGenericTrap, std::move(received), std::move(record));
  log_.write(LogWhen::Trace, kTagRxTraps, 246, "Exit QwrxProcessAllTraps().\n");
  return kStatusSuccess;
}

int TrapProcessor::processHcyTraps(const snmp::SnmpPdu& received, std::int64_t now) {
  log_.write(LogWhen::Trace, kTagRxTraps, 260, "Enter QwrxProcessHcyTraps().\n");
  int result = kStatusSuccess;
  std::string agent = received.agentAddress.ToText();
  switch (received.errorIndex) {
    case kItemSysInfo:
      if (auto record = ExtractSysInfo(received, now)) {
        hand(kItemSysInfo, received, std::move(*record));
      } else {
        log_.write(
            LogWhen::Warning, kTagRxTraps, 268,
            StringPrintf("Error extracting sys event trap from system %s.\n", agent.c_str()));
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
