/*
 * Presents a vector of ShareRow to Qt as a flat, read-only table of three columns. Rows are
 * replaced as a whole through setRows; the view then reads them back through data and headerData.
 */
#include "suite/explorer/share_rows_model.h"

#include "suite/common/suite_icons.h"

namespace cvd::explorer {

void ShareRowsModel::setRows(std::vector<ShareRow> rows) {
  // The new rows must be swapped in between these two calls, so that views drop their indexes and
  // selection into the old ones.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ShareRowsModel::rowCount(const QModelIndex& parent) const {
  // Table cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ShareRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant ShareRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const ShareRow& row = rows_[index.row()];
  if (role == Qt::DecorationRole && index.column() == 0) return suite::ThemeIcon("folder-remote");
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
      return QString::fromStdString(row.name);
    case 1:
      return QString::fromStdString(row.maxConnections);
    // Column 2, the path, is the only one left.
    default:
      return QString::fromStdString(row.path);
  }
}

QVariant ShareRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeaders[] = {"Share Name", "Maximum Connections", "Path"};
  return section >= 0 && section < 3 ? QVariant(kHeaders[section]) : QVariant();
}

}  // namespace cvd::explorer
