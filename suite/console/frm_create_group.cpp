/*
 * Connects the pages of the group wizard to the logic that holds the entries and decides which
 * buttons are offered. Each edit goes to logic_ first and showButtons() then reads the buttons
 * back; a step forward or back also calls showPage(), which picks the page from the step and the
 * kind. Finishing closes the dialog only when the logic reports success.
 */
#include "suite/console/frm_create_group.h"

#include <array>

#include "suite/console/octet_boxes.h"
#include "suite/console/ui_frm_create_group.h"
#include "ui/widgets/cursor.h"

namespace cvd::suite {

FrmCreateGroup::FrmCreateGroup(ui::Services services, InventoryTables& tables,
                               std::vector<std::string> treeNodes, std::function<bool()> populate,
                               QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmCreateGroup>()),
      logic_(tables, services.prompt, std::move(treeNodes), std::move(populate)) {
  ui_->setupUi(this);
  // Table order matters, since chooseOsFamily() is given the list index.
  for (const auto& family : kOsFamilies) ui_->cboSystemTypes->addItem(family.text);
  for (const auto& name : logic_.load()) ui_->lstSystems->addItem(QString::fromStdString(name));

  connect(ui_->txtGroupName, &QLineEdit::textChanged, this, [this](const QString& text) {
    logic_.setName(text.toStdString());
    showButtons();
  });
  connect(ui_->txtGroupDescription, &QLineEdit::textChanged, this, [this](const QString& text) {
    logic_.setDescription(text.toStdString());
    showButtons();
  });
  // Paired by position with the radio buttons below; a change to one array needs the same change
  // in the other.
  const GroupKind kinds[] = {GroupKind::SystemType, GroupKind::Subnet, GroupKind::Manual};
  QRadioButton* options[] = {ui_->optType_0, ui_->optType_1, ui_->optType_2};
  for (int i = 0; i < 3; ++i)
    connect(options[i], &QRadioButton::toggled, this, [this, kind = kinds[i]](bool on) {
      // A switch fires toggled twice, for the button going off and the one going on; only the
      // latter names the new kind.
      if (on) logic_.chooseKind(kind);
    });
  connect(ui_->cboSystemTypes, &QComboBox::currentIndexChanged, this,
          [this](int index) { logic_.chooseOsFamily(index); });
  new OctetBoxes(
      {ui_->txtSubnet_0, ui_->txtSubnet_1, ui_->txtSubnet_2}, ui_->cmdFinish, false,
      [this](int box) { octetChanged(box); }, this);
  connect(ui_->lstSystems, &QListWidget::itemSelectionChanged, this, [this] {
    // Rebuilt from the whole selection each time, so the logic receives the full member list and
    // not a difference.
    std::vector<std::string> members;
    for (auto* item : ui_->lstSystems->selectedItems())
      members.push_back(item->text().toStdString());
    logic_.selectMembers(std::move(members));
    showButtons();
  });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdNext, &QPushButton::clicked, this, [this] {
    // A refused step stays on the page and returns the user to the group name.
    if (!logic_.next()) {
      ui_->txtGroupName->setFocus();
      return;
    }
    showPage();
    if (logic_.kind() == GroupKind::Subnet) ui_->txtSubnet_0->setFocus();
  });
  connect(ui_->cmdPrevious, &QPushButton::clicked, this, [this] {
    logic_.previous();
    showPage();
  });
  connect(ui_->cmdFinish, &QPushButton::clicked, this, [this] {
    // Switched off while finish() works, so that the group cannot be submitted twice or the wizard
    // left midway.
    for (QPushButton* b : {ui_->cmdCancel, ui_->cmdPrevious, ui_->cmdNext, ui_->cmdFinish})
      b->setEnabled(false);
    bool done;
    {
      // The inner block ends the hourglass before the dialog closes or the buttons come back.
      ui::BusyCursor hourglass;
      done = logic_.finish();
    }
    if (done) {
      accept();
      return;
    }
    // Restored by hand, because showButtons() covers only the other three.
    ui_->cmdCancel->setEnabled(true);
    showButtons();
  });
  showPage();
}

FrmCreateGroup::~FrmCreateGroup() = default;

void FrmCreateGroup::showButtons() {
  const auto& buttons = logic_.buttons();
  ui_->cmdPrevious->setEnabled(buttons.previous);
  ui_->cmdNext->setEnabled(buttons.next);
  ui_->cmdFinish->setEnabled(buttons.finish);
}

void FrmCreateGroup::showPage() {
  // The first step shows the same page for each kind; the kind matters only from the second step
  // on.
  if (logic_.step() == 1) {
    ui_->pages->setCurrentWidget(ui_->page1);
  } else if (logic_.kind() == GroupKind::SystemType) {
    ui_->pages->setCurrentWidget(ui_->page2Type);
  } else if (logic_.kind() == GroupKind::Subnet) {
    ui_->pages->setCurrentWidget(ui_->page2Subnet);
  } else {
    ui_->pages->setCurrentWidget(ui_->page2Systems);
  }
  showButtons();
}

void FrmCreateGroup::octetChanged(int box) {
  // The index is not checked, so box must be 0, 1 or 2.
  QLineEdit* edit = std::array{ui_->txtSubnet_0, ui_->txtSubnet_1, ui_->txtSubnet_2}[box];
  const QString shown = QString::fromStdString(logic_.setOctet(box, edit->text().toStdString()));
  // The logic may answer with a corrected text; an unchanged one is not written back, which leaves
  // the cursor where the user is typing.
  if (shown != edit->text()) edit->setText(shown);
  showButtons();
}

}  // namespace cvd::suite
