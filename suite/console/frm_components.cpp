/*
 * Lists the component rows in a two-column view. The event filter on the list does the remaining
 * work: it hands the focus back to the OK button and shares out the column widths at each resize.
 */
#include "suite/console/frm_components.h"

#include <QHeaderView>
#include <QResizeEvent>

#include "suite/console/ui_frm_components.h"

namespace cvd::suite {

FrmComponents::FrmComponents(std::vector<ComponentRow> rows, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmComponents>()), rows_(std::move(rows)) {
  ui_->setupUi(this);
  ui_->lvComponent->setModel(&rows_);
  // Otherwise the header would stretch the version column itself and override the width set in
  // eventFilter().
  ui_->lvComponent->header()->setStretchLastSection(false);
  ui_->lvComponent->installEventFilter(this);
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  ui_->cmdOK->setFocus();
}

FrmComponents::~FrmComponents() = default;

bool FrmComponents::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lvComponent && event->type() == QEvent::FocusIn) ui_->cmdOK->setFocus();
  if (watched == ui_->lvComponent && event->type() == QEvent::Resize) {
    // Two thirds of the list for the component, one third for its version.
    const int width =
        static_cast<QResizeEvent*>(event)->size().width() - 2 * ui_->lvComponent->frameWidth();
    ui_->lvComponent->setColumnWidth(0, width * 2 / 3);
    // Takes what the rounded division leaves, so the columns fill the width exactly: 301 gives 200
    // and 101.
    ui_->lvComponent->setColumnWidth(1, width - width * 2 / 3);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace cvd::suite
