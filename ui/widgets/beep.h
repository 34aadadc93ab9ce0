// The bell a window rings when it refuses a key. Beep() rings the system bell; while a
// BeepListener lives (a test's), it is called in the bell's place, so a test can count rings.
#pragma once

#include <functional>

namespace cvd::ui {

void Beep();

class BeepListener {
 public:
  explicit BeepListener(std::function<void()> listener);
  ~BeepListener();
  BeepListener(const BeepListener&) = delete;
  BeepListener& operator=(const BeepListener&) = delete;

 private:
  std::function<void()> previous_;
};

}  // namespace cvd::ui
