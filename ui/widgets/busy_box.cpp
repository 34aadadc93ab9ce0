/*
 * Builds a frameless window in tooltip colours and ties its showing to one application-wide
 * override cursor. showBusy and showFree share pointerSet_, which records whether this box has a
 * cursor on Qt's stack, so either may be called repeatedly. The box is sized and centred only when
 * it goes from hidden to shown.
 */
#include "ui/widgets/busy_box.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace cvd::ui {

BusyBox::BusyBox(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      mainWindow_(mainWindow) {
  setObjectName("frmWait");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
  colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
  setPalette(colours);

  auto* picture = new QLabel(this);
  picture->setObjectName("Image1");
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  info_ = new QLabel(this);
  info_->setObjectName("lblInfo");
  info_->setFont(QFont("Verdana", 10));
  info_->setMinimumWidth(180);
  auto* row = new QHBoxLayout(this);
  row->addWidget(picture);
  row->addWidget(info_, 1);
}

QString BusyBox::text() const { return info_->text(); }

void BusyBox::showBusy(const QString& text) {
  // Qt stacks override cursors. A second push would outlast the single restore in showFree, so a
  // repeated call replaces the top one.
  if (pointerSet_) {
    QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
  } else {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    pointerSet_ = true;
  }
  info_->setText(text);
  if (!isVisible()) {
    adjustSize();
    centre();
    show();
  }
  raise();
  // repaint() draws immediately; update() would wait for an event loop that the caller's work
  // holds up.
  repaint();
}

void BusyBox::showFree() {
  hide();
  if (!pointerSet_) return;
  QGuiApplication::restoreOverrideCursor();
  pointerSet_ = false;
}

void BusyBox::centre() {
  if (!mainWindow_) return;
  QPoint origin = mainWindow_->mapToGlobal(QPoint(0, 0));
  move(origin.x() + (mainWindow_->width() - width()) / 2,
       origin.y() + (mainWindow_->height() - height()) / 2);
}

}  // namespace cvd::ui
