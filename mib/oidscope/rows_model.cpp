/*
 * Answers the views straight from the ListRows the model refers to, without a copy: the rows must
 * outlive the model, and a change to them reaches the views through reset().
 */
#include "mib/oidscope/rows_model.h"

namespace cvd::oidscope {

int RowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children: 0 keeps the table flat in a tree view.
  return parent.isValid() ? 0 : static_cast<int>(rows_.rows.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.columns.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  // A cell's tooltip is its whole text, for a text wider than its column.
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()) return {};
  const auto& row = rows_.rows[index.row()];
  // A row may hold fewer cells than there are columns; the missing ones show as empty text.
  if (index.column() >= static_cast<int>(row.size())) return QString();
  return QString::fromStdString(row[index.column()]);
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal ||
      section >= static_cast<int>(rows_.columns.size()))
    return {};
  return QString::fromStdString(rows_.columns[section].header);
}

}  // namespace cvd::oidscope
