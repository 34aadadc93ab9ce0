#include "ui/widgets/beep.h"

#include <QApplication>
#include <utility>

namespace cvd::ui {

namespace {

// The windows run on one thread: the listener needs no lock.
std::function<void()>& Listener() {
  static std::function<void()> listener;
  return listener;
}

}  // namespace

void Beep() {
  if (Listener())
    Listener()();
  else
    QApplication::beep();
}

BeepListener::BeepListener(std::function<void()> listener)
    : previous_(std::exchange(Listener(), std::move(listener))) {}

BeepListener::~BeepListener() { Listener() = std::move(previous_); }

}  // namespace cvd::ui
