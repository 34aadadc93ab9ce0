/*
 * Presents the computer list as a read-only table of four text columns, with one shared icon in
 * the first. A new list replaces the old one as a whole inside a model reset, after which the view
 * asks for counts and cells again.
 */
#include "suite/console/computer_rows_model.h"

namespace cvd::suite {

ComputerRowsModel::ComputerRowsModel(QObject* parent)
    : QAbstractTableModel(parent), computer_(":/suite/console/computer.png") {}

void ComputerRowsModel::setRows(std::vector<ComputerRow> rows) {
  // The rows must change between these two calls, or views would keep indexes to rows that may be
  // gone.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ComputerRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ComputerRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

QVariant ComputerRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ComputerRow& row = rows_[index.row()];
  if (role == Qt::DecorationRole && index.column() == 0) return computer_;
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
      return QString::fromStdString(row.system);
    case 1:
      return QString::fromStdString(row.type);
    case 2:
      return QString::fromStdString(row.description);
    default:
      return QString::fromStdString(row.agents);
  }
}

QVariant ComputerRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Same order as the cases in data(); another column means changing both, the bound below and
  // columnCount().
  static const char* const kColumns[] = {"System", "Type", "Description", "Agents"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
    return {};
  return QString(kColumns[section]);
}

}  // namespace cvd::suite
