// The Log page's list: the window's log lines, newest first.
#pragma once

#include <QAbstractListModel>

#include "tftp/window/tftp_log.h"

namespace cvd::tftp {

class LogLinesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit LogLinesModel(const TftpLog& log, QObject* parent = nullptr)
      : QAbstractListModel(parent), log_(log) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(log_.lines().size());
  }
  QVariant data(const QModelIndex& index, int role) const override;

  // A line was put first.
  void lineAdded();

 private:
  const TftpLog& log_;
  int shown_ = 0;
};

}  // namespace cvd::tftp
