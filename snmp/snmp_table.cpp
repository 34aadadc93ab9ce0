/*
 * Cells sit row by row in one flat vector, a cell's place being row times columns plus column, so
 * the column count has to be settled before rows past the first are stored. The vector may end
 * short of rows times columns; FillUp closes that gap with fillers, and Cell refuses a place not
 * reached yet.
 */
#include "snmp/snmp_table.h"

namespace cvd::snmp {

SnmpTable::SnmpTable(bool fill) : fillFlag(fill) {
  filler.SetOid("0.0");
  filler.SetSyntax(kSyntaxNull);
}

void SnmpTable::SetCell(const SnmpVarbind& varbind, std::int32_t row, std::int32_t column) {
  if (row < 0 || column < 0) throw kTableColumnOutOfRange;
  if (column >= columns && row != 0) throw kTableColumnOutOfRange;
  std::size_t position = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + column;
  if (position < cells.size()) {
    cells[position] = varbind;
  } else {
    // Places skipped before the new cell become fillers: with 3 columns and 2 cells stored, row 1,
    // column 1 is position 4, so places 2 and 3 are padded first.
    cells.resize(position, filler);
    cells.push_back(varbind);
  }
  if (rows < row + 1) rows = row + 1;
  if (columns < column + 1) columns = column + 1;
  if (fillFlag) FillUp();
}

const SnmpVarbind& SnmpTable::Cell(std::int32_t row, std::int32_t column) const {
  if (row < 0 || row >= rows) throw kTableRowOutOfRange;
  if (column < 0 || column >= columns) throw kTableCellMissing;
  std::size_t position = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + column;
  if (position >= cells.size()) throw kTableCellMissing;
  return cells[position];
}

void SnmpTable::FillUp() {
  std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  if (cells.size() < size) cells.resize(size, filler);
}

void SnmpTable::Clear(std::int32_t columnCount) {
  cells.clear();
  rows = 0;
  columns = columnCount;
}

}  // namespace cvd::snmp
