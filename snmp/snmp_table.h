// The result of a table walk: cells row by row, one column per walked column OID.
#pragma once

#include <cstdint>
#include <vector>

#include "snmp/snmp_varbind.h"

namespace cvd::snmp {

// Plain integers thrown by the cell accessors.
inline constexpr int kTableRowOutOfRange = 20001;
inline constexpr int kTableCellMissing = 20002;
inline constexpr int kTableColumnOutOfRange = 20003;

class SnmpTable {
 public:
  // An empty table; with fillFlag every stored cell pads the table to rows x columns at once.
  explicit SnmpTable(bool fillFlag = false);

  // Stores a copy at (row, column). A column at or beyond columns throws 20003 unless the row
  // is 0, which widens the table.
  void SetCell(const SnmpVarbind& varbind, std::int32_t row, std::int32_t column);
  // Throws 20001 for a row at or beyond rows, 20002 for a column at or beyond columns or a
  // cell not stored yet.
  const SnmpVarbind& Cell(std::int32_t row, std::int32_t column) const;
  // Pads the cells with copies of the filler up to rows x columns.
  void FillUp();
  // No cells, no rows, the given number of columns.
  void Clear(std::int32_t columnCount);

  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::vector<SnmpVarbind> cells;
  SnmpVarbind filler;  // NULL, OID "0.0"
  bool fillFlag = false;
};

}  // namespace cvd::snmp
