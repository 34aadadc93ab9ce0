// The busy box as the main window offers it to the console's logic (ShowBusy, ShowFree).
#pragma once

#include <string>

namespace cvd::console {

class BusyIndicator {
 public:
  virtual ~BusyIndicator() = default;
  virtual void showBusy(const std::string& text) = 0;
  virtual void showFree() = 0;
};

}  // namespace cvd::console
