/*
 * Turns the variable bindings of an agent's trap into a system information record or an event-log
 * record. A BindingCursor walks the bindings strictly in order and checks the syntax of each one.
 * Its failure is sticky, so the extractors read all required fields first and test ok() once
 * before they return a record.
 */
#include "receiver/core/agent_traps.h"

#include <string>

#include "db/odbc/text_value.h"
#include "receiver/core/varbind_text.h"

namespace cvd::receiver {

namespace {

// Reads the bindings in order; the first missing binding or wrong syntax fails the cursor.
class BindingCursor {
 public:
  // Keeps a reference, so the PDU must outlive the cursor.
  explicit BindingCursor(const snmp::SnmpPdu& pdu) : pdu_(pdu) {}

  bool ok() const { return ok_; }

  std::int32_t integer() {
    const snmp::SnmpVarbind* varbind = next(snmp::kSyntaxInteger);
    return varbind != nullptr ? static_cast<std::int32_t>(varbind->value()) : 0;
  }
  // The octets, cut to `limit` characters (0: whole), apostrophes blanked.
  std::string text(std::size_t limit) {
    const snmp::SnmpVarbind* varbind = next(snmp::kSyntaxOctetString);
    return varbind != nullptr ? Text(*varbind, limit) : std::string();
  }
  // An optional last text: absent when missing or of another syntax.
  std::optional<std::string> optionalText() {
    // Looks at the binding without going through next(), so that a missing or different one leaves
    // ok() true.
    const snmp::SnmpVarbind* varbind = pdu_.VarbindAt(static_cast<int>(index_));
    if (!ok_ || varbind == nullptr || varbind->syntax() != snmp::kSyntaxOctetString) {
      return std::nullopt;
    }
    ++index_;
    return Text(*varbind, 0);
  }

 private:
  static std::string Text(const snmp::SnmpVarbind& varbind, std::size_t limit) {
    auto octets = varbind.octets();
    // Built from pointer and length, because octet strings carry no terminator and may contain
    // zero bytes.
    std::string text(reinterpret_cast<const char*>(octets.data()), octets.size());
    if (limit != 0) text = db::CutUtf8Characters(std::move(text), limit);
    return BlankApostrophes(std::move(text));
  }
  const snmp::SnmpVarbind* next(std::uint8_t syntax) {
    // After a failure nothing more is read: later calls yield 0 or empty text and the index stays
    // put.
    if (!ok_) return nullptr;
    const snmp::SnmpVarbind* varbind = pdu_.VarbindAt(static_cast<int>(index_));
    if (varbind == nullptr || varbind->syntax() != syntax) {
      ok_ = false;
      return nullptr;
    }
    ++index_;
    return varbind;
  }

  const snmp::SnmpPdu& pdu_;
  std::size_t index_ = 0;
  bool ok_ = true;
};

constexpr std::size_t kSysInfoText = 255;
constexpr std::size_t kWinEventText = 254;

}  // namespace

std::optional<SysInfoRecord> ExtractSysInfo(const snmp::SnmpPdu& pdu, std::int64_t now) {
  BindingCursor cursor(pdu);
  SysInfoRecord record;
  // The results of the first two reads are dropped, but the calls are needed to step over the
  // bindings and check their syntax. The system name is thus binding 2, counted from 0, and six
  // bindings are required in all.
  cursor.integer();
  cursor.text(kSysInfoText);
  record.systemName = cursor.text(kSysInfoText);
  record.systemType = cursor.integer();
  record.systemDescription = cursor.text(kSysInfoText);
  record.ipAddress = cursor.text(kSysInfoText);
  if (!cursor.ok()) return std::nullopt;
  record.logTicks = static_cast<std::int32_t>(now);
  record.logTime = LocalTimeText(now);
  return record;
}

std::optional<WinEventRecord> ExtractWinEvent(const snmp::SnmpPdu& pdu, std::int64_t now) {
  BindingCursor cursor(pdu);
  WinEventRecord record;
  record.recordNumber = cursor.integer();
  // Bindings 1 and 2 are stepped over in the same way, which puts the computer at index 3 and the
  // domain, the last required one, at index 11.
  cursor.integer();
  cursor.text(kWinEventText);
  record.computer = cursor.text(kWinEventText);
  record.logType = cursor.integer();
  record.eventType = cursor.integer();
  record.source = cursor.text(kWinEventText);
  record.category = cursor.integer();
  record.eventId = cursor.integer();
  // A limit of 0 keeps the whole description, unlike the other texts.
  std::string description = cursor.text(0);
  record.user = cursor.text(kWinEventText);
  record.domain = cursor.text(kWinEventText);
  if (!cursor.ok()) return std::nullopt;
  if (!description.empty()) record.description = std::move(description);
  // Read after the ok() check because it is optional: a trap with just twelve bindings still gives
  // a record.
  record.extDescription = cursor.optionalText();
  // An empty text is stored as absent, so both cases look the same to later code.
  if (record.extDescription && record.extDescription->empty()) record.extDescription.reset();
  record.logTicks = static_cast<std::int32_t>(now);
  record.logTime = LocalTimeText(now);
  return record;
}

}  // namespace cvd::receiver
