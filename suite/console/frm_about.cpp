/*
 * Fills the About box from ready-made texts and turns its buttons and the web site label into
 * dialog results or a callback. The label's clicks arrive through eventFilter(), which the
 * constructor installs.
 */
#include "suite/console/frm_about.h"

#include <QMouseEvent>

#include "suite/console/ui_frm_about.h"

namespace cvd::suite {

FrmAbout::FrmAbout(const AboutTexts& texts, std::function<void()> goToWebSite, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmAbout>()), goToWebSite_(std::move(goToWebSite)) {
  ui_->setupUi(this);
  const auto text = [](const std::string& s) { return QString::fromStdString(s); };
  ui_->lblTitle->setText(text(texts.title));
  ui_->lblVersion->setText(text(texts.version));
  ui_->lblDescription->setText(text(texts.description));
  ui_->lblContact_0->setText(text(texts.contact[0]));
  ui_->lblContact_1->setText(text(texts.contact[1]));
  ui_->lblContact_2->setText(text(texts.contact[2]));
  ui_->lblWebSite->setText(text(texts.webSite));
  ui_->lblSales->setText(text(texts.sales));
  ui_->lblSupport->setText(text(texts.support));
  ui_->lblWebSite->installEventFilter(this);
  connect(ui_->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  // The code 2 differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell the
  // three endings apart.
  connect(ui_->cmdComponents, &QPushButton::clicked, this, [this] { done(kShowComponents); });
  // Measured after the texts are set, so that the fixed size fits them.
  setFixedSize(sizeHint());
}

// Defined here because unique_ptr needs the complete Ui::FrmAbout to delete it, and the header
// only declares it.
FrmAbout::~FrmAbout() = default;

void FrmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui_->cmdOK->setFocus();
}

bool FrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lblWebSite && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    goToWebSite_();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace cvd::suite
