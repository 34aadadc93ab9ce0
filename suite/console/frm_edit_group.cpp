/*
 * Edits a copy of a group's description and membership held by EditGroupLogic. Each button press
 * or text change goes to the logic first, and showLists() then redraws both lists from it after a
 * move. Save hands everything over in one call and closes the dialog only on success.
 */
#include "suite/console/frm_edit_group.h"

#include "suite/console/ui_frm_edit_group.h"
#include "ui/widgets/cursor.h"

namespace cvd::suite {

FrmEditGroup::FrmEditGroup(ui::Services services, InventoryTables& tables, std::string group,
                           QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmEditGroup>()),
      logic_(tables, services.prompt, std::move(group)) {
  ui_->setupUi(this);
  ui_->txtDescription->setPlaceholderText("");
  {
    ui::BusyCursor hourglass;
    ui_->lblInfo->setText("Loading systems...");
    logic_.load();
  }
  ui_->lblInfo->setText(QString::fromStdString("Group: " + logic_.group()));
  ui_->txtDescription->setPlainText(QString::fromStdString(logic_.description));
  showLists();
  // showLists() has just enabled Save if the group has members, so it is turned off after that
  // call: nothing has been edited yet.
  ui_->cmdSave->setEnabled(false);
  connect(ui_->txtDescription, &QPlainTextEdit::textChanged, this, [this] {
    // At most 254 characters, as the description column holds.
    QString text = ui_->txtDescription->toPlainText();
    // setPlainText() emits textChanged again, so this handler runs nested. With 260 characters the
    // inner run sees 254, cuts nothing and stores them; the outer run then stores the same text.
    if (text.size() > 254) ui_->txtDescription->setPlainText(text.left(254));
    logic_.description = ui_->txtDescription->toPlainText().toStdString();
    ui_->cmdSave->setEnabled(true);
  });
  connect(ui_->cmdRem, &QPushButton::clicked, this, [this] {
    if (auto* item = ui_->lstGroup->currentItem()) logic_.removeMember(item->text().toStdString());
    showLists();
  });
  connect(ui_->cmdUndo, &QPushButton::clicked, this, [this] {
    if (auto* item = ui_->lstSystems->currentItem()) logic_.addMember(item->text().toStdString());
    showLists();
  });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->cmdSave, &QPushButton::clicked, this, [this] {
    ui_->lblInfo->setText("Saving...");
    bool saved;
    {
      ui::BusyCursor hourglass;
      saved = logic_.save();
    }
    // When saving fails the dialog stays open, and the label goes back from "Saving..." to the
    // group's name.
    if (saved) accept();
    ui_->lblInfo->setText(QString::fromStdString("Group: " + logic_.group()));
  });
}

FrmEditGroup::~FrmEditGroup() = default;

void FrmEditGroup::showLists() {
  auto fill = [](QListWidget* list, const std::vector<std::string>& names) {
    list->clear();
    for (const auto& name : names) list->addItem(QString::fromStdString(name));
    // Selecting the first row gives currentItem() a value, so the move buttons can be pressed
    // repeatedly without a new click in the list.
    if (list->count() > 0) list->setCurrentRow(0);
  };
  fill(ui_->lstGroup, logic_.members());
  fill(ui_->lstSystems, logic_.others());
  const bool hasMembers = !logic_.members().empty();
  ui_->cmdRem->setEnabled(hasMembers);
  ui_->cmdSave->setEnabled(hasMembers);
  ui_->cmdUndo->setEnabled(!logic_.others().empty());
}

}  // namespace cvd::suite
