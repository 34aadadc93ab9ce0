/*
 * Merges the columns' value lists into rows by index: each turn takes the smallest index among the
 * next values as the row and advances just the columns that hold it. The previous index and the
 * row number carry over from call to call, so one assembler serves one whole walk, and the table
 * and column list it refers to must outlive it.
 */
#include "snmp/table_rows.h"

#include <string_view>

#include "snmp/oid_text.h"
#include "snmp/snmp_session.h"

namespace cvd::snmp {

TableRowAssembler::TableRowAssembler(SnmpTable& table, const std::vector<std::string>& columns,
                                     bool skipEndOfMibView)
    : table_(table), columns_(columns), skipEndOfMibView_(skipEndOfMibView) {}

std::optional<int> TableRowAssembler::TakeRows(
    const std::vector<std::vector<const SnmpVarbind*>>& values,
    std::vector<std::string>& nextOids) {
  const std::size_t columnCount = columns_.size();
  std::vector<std::size_t> taken(columnCount, 0);
  nextOids.resize(columnCount);
  // nextOids moves on only when a row is taken, so a call has to take one before it may ask for
  // more; otherwise the same request would go out again.
  bool anyRow = false;

  for (;;) {
    // The index of each column's next value, when that value still lies in its column.
    std::vector<std::optional<std::string_view>> indexes(columnCount);
    bool firstUnderColumn = true;
    bool valuesMissing = false;
    for (std::size_t c = 0; c < columnCount; ++c) {
      if (taken[c] >= values[c].size()) {
        valuesMissing = true;
        continue;
      }
      const SnmpVarbind& value = *values[c][taken[c]];
      // An endOfMibView value repeats the OID that was asked for, which can still lie in the
      // column, so the name test alone would take it for a row.
      if (skipEndOfMibView_ && value.syntax() == kSyntaxEndOfMibView) continue;
      std::string_view oid = value.oid();
      const std::string& column = columns_[c];
      if (oid.size() <= column.size() || !oid.starts_with(column)) continue;
      if (oid[column.size()] != '.') {
        if (!firstUnderColumn) continue;
        table_.FillUp();
        return kWalkBadReply;
      }
      firstUnderColumn = false;
      indexes[c] = oid.substr(column.size() + 1);
    }
    // A column whose values ran out may continue in the next reply: ask again from here.
    if (valuesMissing && anyRow) return std::nullopt;

    std::optional<std::string_view> rowIndex;
    for (const auto& index : indexes) {
      if (index && (!rowIndex || CompareOidText(*index, *rowIndex) < 0)) rowIndex = index;
    }
    if (!rowIndex) {
      table_.FillUp();
      return kWalkDone;
    }

    for (std::size_t c = 0; c < columnCount; ++c) {
      std::string expected = columns_[c] + "." + std::string(*rowIndex);
      if (expected.size() > kMaxWalkOidText) return kWalkOidTooLong;
      // With next indexes 3 and 5, row 3 gets the first column's value and a NULL in the second,
      // whose 5 is compared again in the next turn.
      if (indexes[c] && *indexes[c] == *rowIndex) {
        table_.SetCell(*values[c][taken[c]], rowNumber_, static_cast<std::int32_t>(c));
        ++taken[c];
      } else {
        SnmpVarbind filler;
        filler.SetOid(expected);
        filler.SetSyntax(kSyntaxNull);
        table_.SetCell(filler, rowNumber_, static_cast<std::int32_t>(c));
      }
      nextOids[c] = std::move(expected);
    }
    // A copy, because rowIndex is a view into a reply that is gone by the next call.
    std::string index(*rowIndex);
    // An index that does not grow could keep the walk going for ever. The row's cells are stored
    // by now, so the row that broke the order stays in the table.
    if (previousIndex_ && CompareOidText(index, *previousIndex_) < 1) {
      table_.FillUp();
      return kWalkNotIncreasing;
    }
    previousIndex_ = std::move(index);
    ++rowNumber_;
    anyRow = true;
  }
}

}  // namespace cvd::snmp
