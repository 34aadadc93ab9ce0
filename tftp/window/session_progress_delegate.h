// Draws a session's progress bar over its Status cell: the part done in the highlight colour,
// the rest in the window colour, and the percentage centred, drawn in the opposite colour on
// each side of the edge so it stays readable as the bar passes under it.
#pragma once

#include <QStyledItemDelegate>

namespace cvd::tftp {

class SessionProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace cvd::tftp
