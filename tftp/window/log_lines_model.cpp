/*
 * Serves the log's lines as list rows and announces the new ones by comparing the log's size with
 * shown_.
 */
#include "tftp/window/log_lines_model.h"

namespace cvd::tftp {

QVariant LogLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return QString::fromStdString(log_.lines().at(index.row()));
}

void LogLinesModel::lineAdded() {
  const int lines = static_cast<int>(log_.lines().size());
  if (lines <= shown_) return;
  // With 3 lines shown and 5 in the log, rows 0 to 1 are announced.
  beginInsertRows({}, 0, lines - shown_ - 1);
  shown_ = lines;
  endInsertRows();
}

}  // namespace cvd::tftp
