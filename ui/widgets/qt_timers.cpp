/*
 * Backs each timer with a QTimer of its own: changed carries the base class's state over to it,
 * and its timeout calls fire.
 */
#include "ui/widgets/qt_timers.h"

#include <QTimer>

namespace cvd::ui {

namespace {

class QtTimer : public Timer {
 public:
  explicit QtTimer(std::string name) : Timer(std::move(name)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
  }

 protected:
  void changed() override {
    if (!isRunning()) {
      timer_.stop();
      return;
    }
    // Starting a QTimer that already runs restarts its countdown with the new interval.
    timer_.start(interval());
  }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<Timer> QtTimers::create(std::string name) {
  return std::make_unique<QtTimer>(std::move(name));
}

}  // namespace cvd::ui
