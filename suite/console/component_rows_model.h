// The installed components (ComponentRow) as a table for lvComponent, each row with its
// product's toolbar picture.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "suite/console/components_logic.h"

namespace cvd::suite {

class ComponentRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ComponentRowsModel(std::vector<ComponentRow> rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<ComponentRow> rows_;
};

}  // namespace cvd::suite
