// A double-click that opens what it was made on: the first release of a mouse button over
// a list or tree view after a double-click runs `open` with the row under the pointer, when
// that button is the left one and a row lies there. A double-click of another button, or on
// empty space, opens nothing; every release forgets the double-click.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <functional>

class QAbstractItemView;

namespace cvd::ui {

class LeftDoubleClick : public QObject {
 public:
  LeftDoubleClick(QAbstractItemView& view, std::function<void(const QModelIndex&)> open);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractItemView& view_;
  std::function<void(const QModelIndex&)> open_;
  bool doubleClicked_ = false;
};

}  // namespace cvd::ui
