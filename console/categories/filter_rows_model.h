// The rows of the trap filter list (lvEvtFilters): one per filter, in the logic's order, with
// the columns "Source", "Generic", "Enterprise Name", "Trap Name" and "Variables".
#pragma once

#include <QAbstractTableModel>

#include "console/categories/filter_list_logic.h"

namespace cvd::categories {

class FilterRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FilterRowsModel(const FilterListLogic& logic, QObject* parent = nullptr)
      : QAbstractTableModel(parent), logic_(logic) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // After the logic's rows changed.
  void reload() {
    beginResetModel();
    endResetModel();
  }

 private:
  const FilterListLogic& logic_;
};

}  // namespace cvd::categories
