/*
 * Feeds a table view from a private copy of the logic's rows, so what the view reads changes only
 * inside refresh(). A refresh compares the copy with the current rows by position, signals the
 * cells that differ and then appends what is new; a list that became shorter resets the model
 * instead. Row count and cell contents both come from the copy, so they agree with each other
 * between refreshes.
 */
#include "console/views/systems_rows_model.h"

#include <QColor>

namespace cvd::console {

namespace {

const char* const kHeadings[kSystemColumnCount] = {
    "System Name", "IP Address", "Critical", "Warning", "Major", "Information", "Minor", "Clear"};

// Whether the cell at `column` shows something else in `now` than in `before`. The icon sits
// on the name and the colour on every cell.
bool CellChanged(const SystemsListRow& before, const SystemsListRow& now, int column) {
  if (before.colour != now.colour) return true;
  if (column == kColumnSystemName) return before.row.name != now.row.name || before.icon != now.icon;
  if (column == kColumnIpAddress) return before.row.address != now.row.address;
  // The remaining columns are counts, stored from index 0, hence the offset.
  return before.row.counts[column - kFirstCountColumn] != now.row.counts[column - kFirstCountColumn];
}

}  // namespace

SystemsRowsModel::SystemsRowsModel(const SystemsLogic& logic, QList<QIcon> severityIcons,
                                   QObject* parent)
    : QAbstractTableModel(parent), logic_(logic), icons_(std::move(severityIcons)) {}

void SystemsRowsModel::refresh() {
  const std::vector<SystemsListRow>& rows = logic_.rows();
  // With fewer rows than the copy, the loop below would index past the end of rows.
  if (rows.size() < shown_.size()) {
    beginResetModel();
    shown_ = rows;
    endResetModel();
    return;
  }
  for (std::size_t index = 0; index < shown_.size(); ++index) {
    if (shown_[index] == rows[index]) continue;
    int first = -1, last = -1;
    for (int column = 0; column < kSystemColumnCount; ++column) {
      if (!CellChanged(shown_[index], rows[index], column)) continue;
      if (first < 0) first = column;
      last = column;
    }
    // Copied before the signal, because a connected view may call data() while handling it.
    shown_[index] = rows[index];
    int row = static_cast<int>(index);
    // One signal covers the span, so changes in columns 2 and 5 also report 3 and 4. A row that
    // differs in no shown cell is copied without a signal.
    if (first >= 0) emit dataChanged(this->index(row, first), this->index(row, last));
  }
  if (rows.size() > shown_.size()) {
    // Qt takes both ends inclusively: growing from 3 rows to 5 announces rows 3 to 4.
    beginInsertRows({}, static_cast<int>(shown_.size()), static_cast<int>(rows.size()) - 1);
    shown_.insert(shown_.end(), rows.begin() + static_cast<std::ptrdiff_t>(shown_.size()),
                  rows.end());
    endInsertRows();
  }
}

int SystemsRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int SystemsRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kSystemColumnCount;
}

QVariant SystemsRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SystemsListRow& row = shown_[index.row()];
  int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (column == kColumnSystemName) return QString::fromStdString(row.row.name);
      if (column == kColumnIpAddress) return QString::fromStdString(row.row.address);
      return QString::number(row.row.counts[column - kFirstCountColumn]);
    case Qt::DecorationRole:
      // Icon numbers start at 1; one outside the list, such as 0, shows no icon.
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
