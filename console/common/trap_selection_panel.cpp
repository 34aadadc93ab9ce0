/*
 * Mirrors the state of a TrapSelectionLogic in the widgets and sends user actions back to it. A
 * user's change goes to the logic, whose change callback runs refresh, which writes the state into
 * the controls. The refreshing_ flag keeps the list signals raised by that writing from being
 * taken for user choices. attach has to run before the panel shows or forwards anything; until
 * then refresh returns at once and the text boxes take keys unfiltered.
 */
#include "console/common/trap_selection_panel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

#include "console/common/ui_trap_selection_panel.h"
#include "ui/widgets/display_text.h"
#include "ui/widgets/twips.h"

namespace cvd::console {

namespace {

// Room the trap list leaves beside its one column for the vertical scroll bar.
constexpr int kScrollBarTwips = 400;

using ui::Q;

// Refills the box only when its entries differ, so a refresh after an unrelated change leaves the
// list alone. The index is set every time, because clearing and filling move it; -1 leaves no
// entry chosen.
void ShowItems(QComboBox& box, const std::vector<std::string>& items, int current) {
  QStringList wanted;
  for (const auto& item : items) wanted << Q(item);
  QStringList shown;
  for (int i = 0; i < box.count(); ++i) shown << box.itemText(i);
  if (shown != wanted) {
    box.clear();
    box.addItems(wanted);
  }
  box.setCurrentIndex(current);
}

// Setting a text moves the cursor to its end. While the user types, the logic's text normally
// equals the box's, so skipping the call keeps the cursor in place.
void ShowText(QLineEdit& box, const std::string& text) {
  if (box.text() != Q(text)) box.setText(Q(text));
}

}  // namespace

TrapSelectionPanel::TrapSelectionPanel(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TrapSelectionPanel>()) {
  ui_->setupUi(this);
  // A stretched last section would override the column width that eventFilter sets on each resize.
  ui_->lvTraps->header()->setStretchLastSection(false);
  for (QObject* box :
       {static_cast<QObject*>(ui_->txtSource), static_cast<QObject*>(ui_->txtVarBinds),
        static_cast<QObject*>(ui_->lvTraps)})
    box->installEventFilter(this);
}

TrapSelectionPanel::~TrapSelectionPanel() = default;

// Keeps a pointer to the logic and gives it a callback holding this panel, so each must stay alive
// while the other can still call it.
void TrapSelectionPanel::attach(TrapSelectionLogic& logic) {
  logic_ = &logic;
  const PanelVariant& variant = logic.variant();
  ui_->lblSource->setText(Q(variant.sourceLabel));
  ui_->lblSeverity->setVisible(variant.hasSeverity);
  ui_->cboSeverity->setVisible(variant.hasSeverity);
  // A variant limit of 0 means no limit, but QLineEdit would take 0 as room for no text, so its
  // default maximum of 32767 is used instead.
  ui_->txtVarBinds->setMaxLength(variant.varBindsMaxLength > 0 ? variant.varBindsMaxLength : 32767);
  // textEdited and activated fire for user actions only, not for setText or setCurrentIndex, so
  // these handlers need no refreshing_ test.
  connect(ui_->txtSource, &QLineEdit::textEdited, this,
          [this](const QString& text) { logic_->typeSource(text.toStdString()); });
  connect(ui_->txtVarBinds, &QLineEdit::textEdited, this,
          [this](const QString& text) { logic_->typeVarBinds(text.toStdString()); });
  connect(ui_->cboSeverity, &QComboBox::activated, this,
          [this](int index) { logic_->chooseSeverity(index); });
  connect(ui_->cboGeneric, &QComboBox::activated, this,
          [this](int index) { logic_->chooseGeneric(index); });
  connect(ui_->cboEnterprise, &QComboBox::activated, this,
          [this](int index) { logic_->chooseEnterprise(index); });
  // This signal also fires when code changes the current row, and with a null item when the list
  // is emptied, hence both tests.
  connect(ui_->lvTraps, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (refreshing_ || !item) return;
    const int row = ui_->lvTraps->indexOfTopLevelItem(item);
    logic_->chooseTrap(row);
    emit trapChosen(row);
  });
  logic.onChanged([this] { refresh(); });
  refresh();
}

void TrapSelectionPanel::refresh() {
  if (!logic_ || refreshing_) return;
  refreshing_ = true;
  const TrapSelectionLogic& l = *logic_;
  ShowText(*ui_->txtSource, l.sourceText());
  ShowText(*ui_->txtVarBinds, l.varBindsText());
  ShowItems(*ui_->cboSeverity, l.severityItems(), l.severityIndex());
  ShowItems(*ui_->cboGeneric, l.genericItems(), l.genericIndex());
  ShowItems(*ui_->cboEnterprise, l.enterprises(), l.enterpriseIndex());

  QTreeWidget& list = *ui_->lvTraps;
  const auto& rows = l.trapRows();
  // Rows are compared by name alone, since the name is all the list displays.
  bool same = list.topLevelItemCount() == static_cast<int>(rows.size());
  for (int i = 0; same && i < list.topLevelItemCount(); ++i)
    same = list.topLevelItem(i)->text(0) == Q(rows[i].name);
  if (!same) {
    list.clear();
    for (const auto& row : rows) list.addTopLevelItem(new QTreeWidgetItem({Q(row.name)}));
  }
  if (auto current = l.currentTrap(); current && *current < list.topLevelItemCount()) {
    QTreeWidgetItem* item = list.topLevelItem(*current);
    list.setCurrentItem(item);
    list.scrollToItem(item);
    // The row stays current without being drawn chosen.
    if (!l.trapHighlighted()) list.clearSelection();
  }

  const PanelEnabled& on = l.enabled();
  ui_->txtSource->setEnabled(on.source);
  ui_->cboSeverity->setEnabled(on.severity);
  ui_->cboGeneric->setEnabled(on.generic);
  ui_->cboEnterprise->setEnabled(on.enterprise);
  list.setEnabled(on.traps);
  ui_->txtVarBinds->setEnabled(on.varBinds);
  refreshing_ = false;
}

bool TrapSelectionPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lvTraps) {
    if (event->type() == QEvent::Resize) {
      // The column follows the list's width less 400 twips, roughly 27 pixels at 96 dpi.
      ui_->lvTraps->setColumnWidth(
          0, ui_->lvTraps->width() - ui::TwipsToPixelsX(*ui_->lvTraps, kScrollBarTwips));
    }
    return false;
  }
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box || !logic_) return false;
  if (event->type() == QEvent::KeyPress) {
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    // Returning true swallows the key before the box sees it. Keys without text, such as the
    // arrows, have size 0 and pass.
    if (typed.size() == 1 && !logic_->acceptsKey(typed.at(0).unicode())) return true;
  }
  // The whole text is selected when the box gets the focus, after the click that gave it.
  if (event->type() == QEvent::FocusIn) QTimer::singleShot(0, box, &QLineEdit::selectAll);
  return false;
}

}  // namespace cvd::console
