// frmFindSystem, the box that stands while one computer is looked up: no caption and no
// control box, a picture and "Finding System: <name>". The look-up runs on a thread of its
// own, so the window keeps painting while a slow network answers; the box closes itself a
// second after the answer, as users are used to read it.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "suite/console/main_logic.h"
#include "ui/timers.h"

namespace cvd::suite {

namespace Ui {
class FrmFindSystem;
}

class FrmFindSystem : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kHoldTimer = "tmrFindSystem";

  // `search` runs on the box's thread once the box is shown; `searching` tells the main
  // window when the search starts and ends (on the window's thread).
  FrmFindSystem(ui::Timers& timers, std::string name, std::function<FoundComputer()> search,
                std::function<void(bool)> searching, QWidget* parent = nullptr);
  ~FrmFindSystem() override;

  // True once the search has ended and its outcome is here.
  bool answered() const { return answered_; }
  const FoundComputer& found() const { return found_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // The box cannot be closed while the search runs.
  void reject() override;

 private:
  void searchEnded();

  std::unique_ptr<Ui::FrmFindSystem> ui_;
  std::string name_;
  std::function<FoundComputer()> search_;
  std::function<void(bool)> searching_;
  std::unique_ptr<ui::Timer> hold_;
  std::thread worker_;
  FoundComputer found_;
  bool started_ = false;
  std::atomic<bool> answered_ = false;
};

}  // namespace cvd::suite
