// The rows of the Systems window's list lvDevices over SystemsLogic: eight columns, the icon
// of imlSeverity on the name and the row's colour on every cell. The view shows a copy of the
// logic's rows that refresh() brings up to date cell by cell, so that a timer tick keeps the
// user's current row, selection and scroll position.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include "console/views/systems_logic.h"

namespace cvd::console {

class SystemsRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `severityIcons`: imlSeverity, image n at index n - 1.
  SystemsRowsModel(const SystemsLogic& logic, QList<QIcon> severityIcons,
                   QObject* parent = nullptr);

  // Shows the logic's rows as they are now: the changed cells are reported as changed and new
  // rows as inserted at the end (rows never leave the list).
  void refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const SystemsLogic& logic_;
  QList<QIcon> icons_;
  std::vector<SystemsListRow> shown_;
};

}  // namespace cvd::console
