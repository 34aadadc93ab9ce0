/*
 * Serves a list of component rows to a Qt view as a read-only table of two columns, name and
 * version. The rows are taken over at construction and this code does not change them afterwards,
 * so it sends no change signals.
 */
#include "suite/console/component_rows_model.h"

#include <QIcon>

namespace cvd::suite {

ComponentRowsModel::ComponentRowsModel(std::vector<ComponentRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)) {}

int ComponentRowsModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ComponentRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant ComponentRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ComponentRow& row = rows_[index.row()];
  // The picture name picks the resource: "explorer" gives ":/suite/console/explorer.png".
  if (role == Qt::DecorationRole && index.column() == 0)
    return QIcon(QString(":/suite/console/%1.png").arg(QString::fromStdString(row.picture)));
  if (role != Qt::DisplayRole) return {};
  return QString::fromStdString(index.column() == 0 ? row.component : row.version);
}

QVariant ComponentRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
    return {};
  return QString(section == 0 ? "Corvida Component" : "Version");
}

}  // namespace cvd::suite
