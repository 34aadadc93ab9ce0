// The share list of the system explorer: one row per share of the chosen computer, with the
// computer that offers it kept in the row.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "suite/explorer/explorer_logic.h"

namespace cvd::explorer {

class ShareRowsModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void setRows(std::vector<ShareRow> rows);
  const ShareRow& row(int index) const { return rows_[index]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<ShareRow> rows_;
};

}  // namespace cvd::explorer
