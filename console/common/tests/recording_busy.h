// A busy box that records what it was asked to show, "(free)" for each ShowFree.
#pragma once

#include <string>
#include <vector>

#include "console/common/busy_indicator.h"

namespace cvd::console::testing {

class RecordingBusy : public BusyIndicator {
 public:
  void showBusy(const std::string& text) override { shown.push_back(text); }
  void showFree() override { shown.push_back("(free)"); }
  std::vector<std::string> shown;
};

}  // namespace cvd::console::testing
