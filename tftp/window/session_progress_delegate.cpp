/*
 * Paints a cell as a two-coloured bar when the model returns a value for kProgressRole, and as an
 * ordinary cell otherwise.
 */
#include "tftp/window/session_progress_delegate.h"

#include <QPainter>

#include "tftp/window/session_rows_model.h"

namespace cvd::tftp {

void SessionProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QVariant progress = index.data(SessionRowsModel::kProgressRole);
  if (!progress.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const auto bar = progress.value<SessionProgress>();
  const QRect area = option.rect.adjusted(1, 1, -1, -1);
  const QColor done = option.palette.color(QPalette::Active, QPalette::Highlight);
  const QColor rest = option.palette.color(QPalette::Active, QPalette::Base);
  const QRect filled(area.left(), area.top(), bar.filledWidth(area.width()), area.height());
  // QRect::right() is left + width - 1, so the + 1 makes the two parts meet without overlap. With
  // nothing filled, the empty part starts at the area's left edge.
  const QRect empty(filled.right() + 1, area.top(), area.width() - filled.width(), area.height());
  const QString text = QString::fromStdString(bar.text());

  painter->save();
  painter->fillRect(filled, done);
  painter->fillRect(empty, rest);
  painter->setFont(option.font);
  // The text is drawn twice in the same place, each time clipped to one part, so a digit on the
  // edge changes colour midway.
  painter->setClipRect(filled);
  painter->setPen(rest);
  painter->drawText(area, Qt::AlignCenter, text);
  painter->setClipRect(empty);
  painter->setPen(done);
  painter->drawText(area, Qt::AlignCenter, text);
  painter->restore();
}

}  // namespace cvd::tftp
