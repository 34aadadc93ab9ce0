// The rows of a trap-list window as a table for lvTraps: the four visible columns with the
// severity picture in the first, and two empty columns that the list hides. It follows the
// logic's changes row by row (a reload as one reset), so a window of many rows never rebuilds
// what it already shows.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include "console/views/trap_list_logic.h"

namespace cvd::console {

class TrapRowsModel : public QAbstractTableModel, public TrapRowsListener {
  Q_OBJECT

 public:
  // `icons`: imlSeverity, image n at index n - 1.
  TrapRowsModel(const TrapListLogic& logic, QList<QIcon> icons, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void aboutToReset() override { beginResetModel(); }
  void wasReset() override { endResetModel(); }
  void aboutToInsert(int index) override { beginInsertRows({}, index, index); }
  void inserted() override { endInsertRows(); }
  void aboutToRemove(int index) override { beginRemoveRows({}, index, index); }
  void removed() override { endRemoveRows(); }
  void rowChanged(int index) override {
    emit dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
  }

 private:
  const TrapListLogic& logic_;
  QList<QIcon> icons_;
};

}  // namespace cvd::console
