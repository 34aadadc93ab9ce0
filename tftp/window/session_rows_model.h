// The Status page's list: a table model over the 100 session rows, with each row's image and
// the Status cell's progress bar for the delegate that draws it.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>

#include "tftp/window/session_rows.h"

namespace cvd::tftp {

class SessionRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Data of the Status cell: the row's SessionProgress while its bar is shown.
  static constexpr int kProgressRole = Qt::UserRole + 1;

  explicit SessionRowsModel(const SessionRows& rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void rowChanged(int row);

 private:
  const SessionRows& rows_;
  std::array<QIcon, 3> images_;
};

}  // namespace cvd::tftp

Q_DECLARE_METATYPE(cvd::tftp::SessionProgress)
