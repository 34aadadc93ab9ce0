/*
 * Builds a frameless, application-modal box and paints it at once over the centre of its parent.
 */
#include "suite/console/frm_wait.h"

#include "suite/console/ui_frm_wait.h"

namespace cvd::suite {

FrmWait::FrmWait(const QString& title, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::FrmWait>()) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_StyledBackground);
  ui_->lblTitle->setText(title);
  setWindowModality(Qt::ApplicationModal);
  // Takes the larger width and the larger height: a hint of 300x80 and a form of 200x120 give
  // 300x120.
  setFixedSize(sizeHint().expandedTo(size()));
}

FrmWait::~FrmWait() = default;

void FrmWait::showNow() {
  if (QWidget* main = parentWidget())
    move(main->mapToGlobal(main->rect().center()) - rect().center());
  show();
  raise();
  repaint();
}

}  // namespace cvd::suite
