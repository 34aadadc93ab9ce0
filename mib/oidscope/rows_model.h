// A list view's rows (ListRows of the main window's logic) as a table model: the columns'
// headers and the rows' cells as the logic holds them.
#pragma once

#include <QAbstractTableModel>

#include "mib/oidscope/main_logic.h"

namespace cvd::oidscope {

class RowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RowsModel(const ListRows& rows, QObject* parent = nullptr)
      : QAbstractTableModel(parent), rows_(rows) {}

  // The logic's rows changed: the views read them afresh.
  void reset() {
    beginResetModel();
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const ListRows& rows_;
};

}  // namespace cvd::oidscope
