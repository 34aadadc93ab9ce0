/*
 * Holds the choice between automatic discovery and adding computers by hand. The stored mode is
 * read once at construction, clicks change only the members, and unload() writes the result back
 * without regard to ok().
 */
#include "suite/console/net_access_logic.h"

#include "suite/console/console_names.h"

namespace cvd::suite {

NetAccessLogic::NetAccessLogic(CvdUtil& util, ui::Prompt& prompt, bool mainWindowVisible)
    : util_(util), prompt_(prompt), mainWindowVisible_(mainWindowVisible) {
  unsigned char mode = 1;
  // Only a successful read of 0 selects manual; a failed read or any other value leaves automatic
  // on.
  automatic_ = !(util_.getNetAccessMode(mode) && mode == 0);
}

std::string NetAccessLogic::info() const {
  std::string text = "Select how Corvida Console should add Computers from your network.";
  if (!mainWindowVisible_)
    text +=
        " You can access and modify this setting anytime from\n[Options | Select 'Auto "
        "Discover' Mode]";
  return text;
}

bool NetAccessLogic::ok() {
  // manualChosen_ stays true after a switch back to automatic, so automatic_ is tested too.
  if (!mainWindowVisible_ || !manualChosen_ || automatic_) return false;
  prompt_.show({kProgramTitle,
                "You have selected to manually add and track Computers.\rFurther discovery of "
                "Computers will stop. Computers already discovered will be retained and can be "
                "removed as per your preference from [Options | Remove Computer(s)]",
                ui::Icon::Information});
  return true;
}

bool NetAccessLogic::unload() {
  // A failed save only warns; the user's choice is still returned.
  if (!util_.setNetAccessMode(automatic_ ? 1 : 0))
    prompt_.show({kProgramTitle,
                  "Could not save your selection because access to the registry was denied.\rThis "
                  "could cause the application to ask you to set the setting everytime you start "
                  "the Corvida Console.",
                  ui::Icon::Warning});
  return automatic_;
}

}  // namespace cvd::suite
