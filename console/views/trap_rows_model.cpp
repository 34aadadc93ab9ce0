/*
 * Answers a Qt view's questions about size, cells and headings straight from the logic's current
 * rows, keeping no copy of them. The begin and end notifications in the header must therefore
 * bracket each change to those rows, or the view's indexes stop matching the data.
 */
#include "console/views/trap_rows_model.h"

namespace cvd::console {

// The logic is held by reference and must outlive the model.
TrapRowsModel::TrapRowsModel(const TrapListLogic& logic, QList<QIcon> icons, QObject* parent)
    : QAbstractTableModel(parent), logic_(logic), icons_(std::move(icons)) {}

int TrapRowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(logic_.rows().size());
}

int TrapRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kTrapColumnCount;
}

QVariant TrapRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TrapRow& row = logic_.rows()[index.row()];
  if (role == Qt::DecorationRole && index.column() == kColumnDateTime) {
    // Icons count from 1 and the list from 0; an icon of 0 gives -1 and shows no picture.
    int image = row.icon - 1;
    return image >= 0 && image < icons_.size() ? QVariant(icons_[image]) : QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kColumnDateTime:
      return QString::fromStdString(row.DateTime);
    case kColumnSource:
      return QString::fromStdString(row.SourceName);
    case kColumnTrapName:
      return QString::fromStdString(row.TrapName);
    case kColumnVariables:
      return QString::fromStdString(row.VarBinds);
    default:
      // Columns 4 and 5 end up here and show no text.
      return QString();
  }
}

QVariant TrapRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kHeadings[kTrapColumnCount] = {"Date / Time", "Source", "Trap Name",
                                                          "Variables",   "",       ""};
  return section >= 0 && section < kTrapColumnCount ? QString(kHeadings[section]) : QString();
}

}  // namespace cvd::console
