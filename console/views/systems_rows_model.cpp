#include "console/views/systems_rows_model.h"

#include <QColor>

namespace cvd::console {

namespace {

const char* const kHeadings[kSystemColumnCount] = {
    "System Name", "IP Address", "Critical", "Warning", "Major", "Information", "Minor", "Clear"};

}  // namespace

SystemsRowsModel::SystemsRowsModel(const SystemsLogic& logic, QList<QIcon> severityIcons,
                                   QObject* parent)
    : QAbstractTableModel(parent), logic_(logic), icons_(std::move(severityIcons)) {}

void SystemsRowsModel::refresh() {
  beginResetModel();
  endResetModel();
}

int SystemsRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(logic_.rows().size());
}

int SystemsRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kSystemColumnCount;
}

QVariant SystemsRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SystemsListRow& row = logic_.rows()[index.row()];
  int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (column == kColumnSystemName) return QString::fromStdString(row.row.name);
      if (column == kColumnIpAddress) return QString::fromStdString(row.row.address);
      return QString::number(row.row.counts[column - kFirstCountColumn]);
    case Qt::DecorationRole:
      if (column == kColumnSystemName && row.icon >= 1 && row.icon <= icons_.size())
        return icons_[row.icon - 1];
      return {};
    case Qt::ForegroundRole:
      return QColor::fromRgb(row.colour);
    default:
      return {};
  }
}

QVariant SystemsRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kSystemColumnCount)
    return {};
  return QString(kHeadings[section]);
}

}  // namespace cvd::console
