// The computer list's rows (MainLogic's ComputerRow) as a table for lvListView.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "suite/console/inventory_tables.h"

namespace cvd::suite {

class ComputerRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ComputerRowsModel(QObject* parent = nullptr);

  // Replaces all rows; references obtained from row() are invalid afterwards.
  void setRows(std::vector<ComputerRow> rows);
  // Throws std::out_of_range for an index outside the list, -1 included, as it becomes a huge
  // unsigned value.
  const ComputerRow& row(int index) const { return rows_.at(index); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<ComputerRow> rows_;
  // Created once and handed out for every row's first column.
  QIcon computer_;
};

}  // namespace cvd::suite
