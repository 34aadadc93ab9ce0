/*
 * Takes three octets, offers OK only while SubnetComplete() accepts them, and hands the subnet to
 * MainLogic. ok() first locks the inputs and shows a status, then starts the work in the chosen
 * way and accepts; background() tells the caller which way it was.
 */
#include "suite/console/frm_sub_net_entry.h"

#include <QCoreApplication>

#include "suite/console/octet_boxes.h"
#include "suite/console/ui_frm_sub_net_entry.h"

namespace cvd::suite {

FrmSubNetEntry::FrmSubNetEntry(MainLogic& logic, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FrmSubNetEntry>()), logic_(logic) {
  ui_->setupUi(this);
  ui_->lblProgress->setBackgroundRole(QPalette::ToolTipBase);
  ui_->lblProgress->setForegroundRole(QPalette::ToolTipText);
  new OctetBoxes(
      {ui_->txt_0, ui_->txt_1, ui_->txt_2}, ui_->cmdOK, true,
      [this](int) { ui_->cmdOK->setEnabled(SubnetComplete(octets())); }, this);
  for (int i = 0; i < 3; ++i) {
    // Runs when a box loses the focus or Enter is pressed. LeftOctet() may change the text, so OK
    // is judged again from what the box then holds.
    connect(box(i), &QLineEdit::editingFinished, this, [this, i] {
      box(i)->setText(QString::fromStdString(LeftOctet(box(i)->text().toStdString())));
      ui_->cmdOK->setEnabled(SubnetComplete(octets()));
    });
  }
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdOK, &QPushButton::clicked, this, &FrmSubNetEntry::ok);
}

FrmSubNetEntry::~FrmSubNetEntry() {
  // A box that loses the focus while the dialog's widgets go would still report its edit to
  // this dialog, which is no longer whole by then.
  for (int i = 0; i < 3; ++i) box(i)->disconnect(this);
}

QLineEdit* FrmSubNetEntry::box(int index) const {
  // The index must be 0 to 2, counted from the leftmost octet.
  QLineEdit* boxes[] = {ui_->txt_0, ui_->txt_1, ui_->txt_2};
  return boxes[index];
}

std::array<std::string, 3> FrmSubNetEntry::octets() const {
  return {ui_->txt_0->text().toStdString(), ui_->txt_1->text().toStdString(),
          ui_->txt_2->text().toStdString()};
}

void FrmSubNetEntry::busy(const std::string& text) {
  // Events can be handled during the foreground search, so OK is disabled to keep ok() from
  // starting a second time.
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui_->txt_0, ui_->txt_1, ui_->txt_2, ui_->optBackGround, ui_->optForeGround, ui_->cmdOK})
    w->setEnabled(false);
  ui_->lblProgress->setText(QString::fromStdString("Status: " + text));
  // Paints the status now; an update() would wait for the event loop, which gets no turn before
  // the work starts.
  repaint();
}

void FrmSubNetEntry::ok() {
  const std::string subnet = SubnetText(octets());
  if (ui_->optBackGround->isChecked()) {
    busy("...");
    logic_.addSubnetInBackground(subnet);
    background_ = true;
  } else {
    busy("Corvida Console is finding Computers...");
    // The callback lets pending events through, so the windows can redraw during the search.
    logic_.addSubnetInForeground(subnet, [] { QCoreApplication::processEvents(); });
  }
  accept();
}

}  // namespace cvd::suite
