/*
 * Connects the Options page's controls to the window logic, which holds the values. attach fills
 * the controls and makes the connections, so the slots that use logic_ can run only after it.
 * After a folder or port entry the fields are read back from the logic, so they show what it holds
 * and not what was typed. Layout is separate: each resize measures the texts and places the
 * controls where LayOutOptions says.
 */
#include "tftp/window/options_wnd.h"

#include <QResizeEvent>

#include "tftp/window/options_layout.h"
#include "tftp/window/ui_options_wnd.h"

namespace cvd::tftp {

namespace {

QRect ToRect(const Box& box) { return {box.x, box.y, box.width, box.height}; }

}  // namespace

COptionsWnd::COptionsWnd(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::COptionsWnd>()) {
  ui_->setupUi(this);
  setBackgroundRole(QPalette::Button);
}

COptionsWnd::~COptionsWnd() = default;

// Call this once, since a second call would connect each signal again and run its handler twice.
// The page keeps only a pointer to the logic, which must therefore outlive the page's use of it.
void COptionsWnd::attach(TftpWindowLogic& logic, FolderPicker picker) {
  logic_ = &logic;
  picker_ = std::move(picker);
  showFolders();
  // With no value from the logic the box keeps the state it has.
  if (auto checked = logic.overwriteChecked()) ui_->chkOverwrite->setChecked(*checked);
  ui_->chkSaveOnExit->setChecked(logic.settings().saveOnExit);

  // clicked is emitted for the user's clicks and not by setChecked, so filling the boxes above
  // sends nothing back to the logic.
  connect(ui_->chkOverwrite, &QCheckBox::clicked, this,
          [this](bool checked) { logic_->setOverwrite(checked); });
  connect(ui_->chkSaveOnExit, &QCheckBox::clicked, this,
          [this](bool checked) { logic_->setSaveOnExit(checked); });
  const std::array<std::pair<QPushButton*, FolderSetting>, 3> buttons = {{
      {ui_->cmdBrowseIncoming, FolderSetting::Incoming},
      {ui_->cmdBrowseOutgoing, FolderSetting::Outgoing},
      {ui_->cmdBrowseLog, FolderSetting::Log},
  }};
  for (auto [button, which] : buttons)
    connect(button, &QPushButton::clicked, this, [this, which = which] { browse(which); });
  const std::array<std::pair<QLineEdit*, FolderSetting>, 3> fields = {{
      {ui_->txtIncoming, FolderSetting::Incoming},
      {ui_->txtOutgoing, FolderSetting::Outgoing},
      {ui_->txtLog, FolderSetting::Log},
  }};
  // Only Enter applies a typed value; leaving the field does not.
  for (auto [field, which] : fields)
    connect(field, &QLineEdit::returnPressed, this, [this, which = which] { applyTyped(which); });
  connect(ui_->txtPort, &QLineEdit::returnPressed, this, [this] { applyPort(); });
}

void COptionsWnd::browse(FolderSetting which) {
  if (!logic_ || !picker_) return;
  // A cancelled picker hands on an empty optional, which setFolder receives like any other answer.
  logic_->setFolder(which, picker_(BrowsePrompt(which)));
  showFolders();
}

// Enter in a path field takes the typed folder, as the Browse button would. A folder that
// is refused leaves the field showing the folder in force, the one served and saved.
void COptionsWnd::applyTyped(FolderSetting which) {
  QLineEdit* field = which == FolderSetting::Incoming   ? ui_->txtIncoming
                     : which == FolderSetting::Outgoing ? ui_->txtOutgoing
                                                        : ui_->txtLog;
  logic_->setTypedFolder(which, field->text().toStdString());
  showFolders();
}

// Enter in the port field moves the server to the typed port; a refused port leaves the
// field showing the port in force.
void COptionsWnd::applyPort() {
  logic_->setTypedPort(ui_->txtPort->text().toStdString());
  showFolders();
}

// Rewrites all four fields, so text typed into another field but not yet entered is replaced too.
void COptionsWnd::showFolders() {
  ui_->txtPort->setText(QString::number(logic_->settings().port));
  ui_->txtIncoming->setText(QString::fromStdString(logic_->folder(FolderSetting::Incoming)));
  ui_->txtOutgoing->setText(QString::fromStdString(logic_->folder(FolderSetting::Outgoing)));
  ui_->txtLog->setText(QString::fromStdString(logic_->folder(FolderSetting::Log)));
}

void COptionsWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QFontMetrics metrics(font());
  auto textWidth = [&](const QWidget* control) { return control->sizeHint().width(); };
  // The sizes come from the controls' size hints, so the layout follows the font and the wording
  // in use.
  OptionsTextSizes texts{
      {textWidth(ui_->lblIncoming), textWidth(ui_->lblOutgoing), textWidth(ui_->lblLog)},
      metrics.height(),
      textWidth(ui_->chkOverwrite),
      textWidth(ui_->chkSaveOnExit),
      ui_->chkOverwrite->sizeHint().height(),
      textWidth(ui_->lblPort)};
  const OptionsGeometry geometry = LayOutOptions(width(), height(), texts);
  // Must keep the order of OptionsGeometry::rows: incoming, outgoing, log.
  const std::array<std::array<QWidget*, 3>, 3> rows = {{
      {ui_->lblIncoming, ui_->txtIncoming, ui_->cmdBrowseIncoming},
      {ui_->lblOutgoing, ui_->txtOutgoing, ui_->cmdBrowseOutgoing},
      {ui_->lblLog, ui_->txtLog, ui_->cmdBrowseLog},
  }};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i][0]->setGeometry(ToRect(geometry.rows[i].label));
    rows[i][1]->setGeometry(ToRect(geometry.rows[i].field));
    rows[i][2]->setGeometry(ToRect(geometry.rows[i].browse));
  }
  ui_->lblPort->setGeometry(ToRect(geometry.portLabel));
  ui_->txtPort->setGeometry(ToRect(geometry.portField));
  ui_->chkOverwrite->setGeometry(ToRect(geometry.overwrite));
  ui_->chkSaveOnExit->setGeometry(ToRect(geometry.saveOnExit));
}

}  // namespace cvd::tftp
