/*
 * Presents SessionRows to the table view. data answers per role from the row's current state, and
 * rowChanged makes the view ask again. The row count is fixed, so a session starting or ending
 * changes a row's contents and never inserts or removes one.
 */
#include "tftp/window/session_rows_model.h"

namespace cvd::tftp {

namespace {

// The row images come from the desktop's Adwaita icon theme: an arrow up for a file the
// server sends, down for one it receives.
QIcon ThemeImage(const char* name) {
  return QIcon(
      QString("/usr/share/icons/Adwaita/16x16/actions/%1-symbolic.symbolic.png").arg(name));
}

}  // namespace

SessionRowsModel::SessionRowsModel(const SessionRows& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {
  // Indexed by RowImage, so the order must be idle, sending, receiving.
  images_ = {QIcon(), ThemeImage("go-up"), ThemeImage("go-down")};
}

int SessionRowsModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gets 0.
  return parent.isValid() ? 0 : SessionRows::kRows;
}

int SessionRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant SessionRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const SessionRow& row = rows_.row(index.row());
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(row.texts[column]);
    case Qt::DecorationRole:
      // The range check keeps the index within images_; an idle row gets no icon.
      if (column == kColumnPeer && row.image > kImageIdle && row.image <= kImageReceiving)
        return images_[row.image];
      return {};
    case Qt::TextAlignmentRole:
      switch (kSessionColumns[column].align) {
        case SessionColumnInfo::Right:
          return int(Qt::AlignRight | Qt::AlignVCenter);
        case SessionColumnInfo::Center:
          return int(Qt::AlignCenter);
        case SessionColumnInfo::Left:
          break;
      }
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case kProgressRole:
      // An invalid value here makes the delegate paint the plain Status text.
      if (column == kColumnStatus && row.progress.visible) return QVariant::fromValue(row.progress);
      return {};
    default:
      return {};
  }
}

QVariant SessionRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString(kSessionColumns[section].heading);
  // Asks row 0 for its alignment so that a heading lines up with the cells below it.
  if (role == Qt::TextAlignmentRole) return data(index(0, section), role);
  return {};
}

void SessionRowsModel::rowChanged(int row) {
  // Naming no roles marks all of them as changed, so text, image and progress bar are refreshed
  // together.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

}  // namespace cvd::tftp
