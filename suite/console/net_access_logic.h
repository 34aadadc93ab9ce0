// The "Select 'Auto Discover' Mode" dialog (frmNetAccessSel) without its widgets: automatic
// discovery of the whole network or computers added by hand, kept as NetAccessMode by the
// inventory library.
#pragma once

#include <string>

#include "suite/console/cvd_util_binding.h"
#include "ui/prompt.h"

namespace cvd::suite {

class NetAccessLogic {
 public:
  // `mainWindowVisible` is false at the first start, before the main window is shown.
  NetAccessLogic(CvdUtil& util, ui::Prompt& prompt, bool mainWindowVisible);

  // lblInfo's text.
  std::string info() const;
  bool automaticSelected() const { return automatic_; }
  void chooseAutomatic() { automatic_ = true; }
  // A click of the user on the manual option.
  void chooseManual() {
    automatic_ = false;
    manualChosen_ = true;
  }
  // "&OK": true when the user left Auto Discover mode from the running console, so that the
  // running network update is let go (after the message).
  bool ok();
  // Closing, however it happens: stores the mode; the result is the console's Auto.
  bool unload();

 private:
  CvdUtil& util_;
  ui::Prompt& prompt_;
  bool mainWindowVisible_;
  bool automatic_ = true;
  bool manualChosen_ = false;
};

}  // namespace cvd::suite
