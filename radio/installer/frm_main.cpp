#include "radio/installer/frm_main.h"

#include "radio/installer/ui_frm_main.h"

// The banner is compiled into this library; a static library's resources are registered by
// hand, outside any namespace.
static void InitInstallerResources() { Q_INIT_RESOURCE(installer); }

namespace cvd::radio {

FrmMain::FrmMain(ui::Launcher& launcher, ui::Prompt& prompt, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::FrmMain>()), logic_(launcher, prompt) {
  InitInstallerResources();
  ui_->setupUi(this);
  ui_->Label2->setText(QString::fromStdString(
      InstallerTitle(ZARNOX_VERSION_MAJOR, ZARNOX_VERSION_MINOR, ZARNOX_VERSION_REVISION)));
  connect(ui_->Command1, &QPushButton::clicked, this, [this] { logic_.startClientSetup(); });
  connect(ui_->Command2, &QPushButton::clicked, this, [this] { logic_.startServerSetup(); });
  connect(ui_->Command3, &QPushButton::clicked, this, &QWidget::close);
}

FrmMain::~FrmMain() = default;

}  // namespace cvd::radio
