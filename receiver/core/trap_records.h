// What the trap thread makes of a received trap, and the action item that carries it to the
// database action thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "snmp/snmp_pdu.h"

namespace cvd::receiver {

struct VarbindText {
  std::string oid;  // dotted, at most 255 characters
  std::int32_t syntax = 0;
  std::string value;
};

// One generic trap.
struct TrapRecord {
  std::string source;  // agent address, dotted
  std::int32_t severity = 0;
  std::uint32_t timeStamp = 0;  // receipt time, seconds since 1970
  std::string community;
  std::string trapName;
  std::string enterpriseName;
  std::string enterpriseOid;
  std::int32_t genericTrap = 0;
  std::int32_t specificTrap = 0;
  std::vector<VarbindText> varbinds;
  // The bindings as text (VarbindsText), made once by the trap thread: its row, the alert
  // rules and the viewers' copy all show this text.
  std::string varbindsText;
};

// An agent's report of its computer (specific trap 1).
struct SysInfoRecord {
  std::int32_t logTicks = 0;
  std::string logTime;
  std::string systemName;
  std::int32_t systemType = 0;
  std::string systemDescription;
  std::string ipAddress;
};

// One event-log record of an agent's computer (specific trap 2).
struct WinEventRecord {
  std::int32_t recordNumber = 0;
  std::int32_t logTicks = 0;
  std::string logTime;
  std::string computer;
  std::int32_t logType = 0;
  std::int32_t eventType = 0;
  std::string source;
  std::int32_t category = 0;
  std::int32_t eventId = 0;
  std::optional<std::string> description;
  std::string user;
  std::string domain;
  std::optional<std::string> extDescription;
};

// Item kinds: the record an item carries.
inline constexpr int kItemGenericTrap = 0;
inline constexpr int kItemSysInfo = 1;
inline constexpr int kItemWinEvent = 2;
inline constexpr int kItemIgnored = 3;

using ItemRecord = std::variant<std::monostate, TrapRecord, SysInfoRecord, WinEventRecord>;

struct ActionItem {
  int kind = kItemIgnored;
  snmp::SnmpPdu pdu;  // a copy of the received message
  ItemRecord record;
};

// Names of event-type codes 0-5 and log-type codes 0-3; other codes read "Unknown".
const char* EventTypeName(int code);
const char* LogTypeName(int code);

// Local time as "%Y-%m-%d %H:%M:%S".
std::string LocalTimeText(std::int64_t secondsSince1970);

}  // namespace cvd::receiver
