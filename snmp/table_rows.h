// Turns the column values of walk replies into table rows, shared by both table walks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "snmp/snmp_table.h"
#include "snmp/snmp_varbind.h"

namespace cvd::snmp {

// Longest OID text a walk asks for.
inline constexpr std::size_t kMaxWalkOidText = 4095;

class TableRowAssembler {
 public:
  // skipEndOfMibView: SNMPv2c, where endOfMibView values end a column.
  TableRowAssembler(SnmpTable& table, const std::vector<std::string>& columns,
                    bool skipEndOfMibView);

  // values[c] holds column c's next values in the order the agent returned them. Rows are
  // taken while every column still in the table has a value left: the row's index is the
  // smallest index among the columns' next values, a column whose next value has another
  // index (or has left the column) gets a NULL cell with the expected OID and keeps its
  // value for a later row. nextOids receives, per column, the OID to continue after the
  // last row taken. Returns the walk's final result, or nothing when it goes on.
  std::optional<int> TakeRows(const std::vector<std::vector<const SnmpVarbind*>>& values,
                              std::vector<std::string>& nextOids);

 private:
  SnmpTable& table_;
  const std::vector<std::string>& columns_;
  bool skipEndOfMibView_;
  std::optional<std::string> previousIndex_;
  std::int32_t rowNumber_ = 0;
};

}  // namespace cvd::snmp
