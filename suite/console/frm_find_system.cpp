/*
 * Runs a look-up on a worker thread while a frameless box is shown, then closes the box after a
 * short hold. The first showEvent() starts the thread, its result is queued back to the window's
 * thread, and searchEnded() starts the timer that accepts the dialog.
 */
#include "suite/console/frm_find_system.h"

#include <QMetaObject>

#include "suite/console/ui_frm_find_system.h"

namespace cvd::suite {

using namespace std::chrono_literals;

FrmFindSystem::FrmFindSystem(ui::Timers& timers, std::string name,
                             std::function<FoundComputer()> search,
                             std::function<void(bool)> searching, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::FrmFindSystem>()),
      name_(std::move(name)),
      search_(std::move(search)),
      searching_(std::move(searching)),
      hold_(timers.create(kHoldTimer)) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_StyledBackground);
  ui_->lblInfo->setText(QString::fromStdString("Finding System: " + name_));
  setFixedSize(sizeHint().expandedTo(size()));
  hold_->setInterval(1000ms);
  hold_->onTimeout([this] {
    hold_->setEnabled(false);
    QDialog::accept();
  });
}

FrmFindSystem::~FrmFindSystem() {
  // Destroying a std::thread that is still joinable ends the program, so the destructor waits for
  // the search.
  if (worker_.joinable()) worker_.join();
}

void FrmFindSystem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A box shown again gets another showEvent(); the flag keeps the search to one run.
  if (started_) return;
  started_ = true;
  if (searching_) searching_(true);
  worker_ = std::thread([this] {
    FoundComputer found = search_();
    // Queued, so found_ and the widgets are touched only on the window's thread.
    QMetaObject::invokeMethod(
        this,
        [this, found = std::move(found)] {
          found_ = found;
          searchEnded();
        },
        Qt::QueuedConnection);
  });
}

void FrmFindSystem::searchEnded() {
  worker_.join();
  answered_ = true;
  if (searching_) searching_(false);
  // The answer stands a second before the box goes.
  hold_->setEnabled(true);
}

void FrmFindSystem::reject() {
  // The one-second hold refuses it too: answered_ is already true then, but the timer is still
  // enabled.
  if (answered_ && !hold_->isEnabled()) QDialog::reject();
}

}  // namespace cvd::suite
