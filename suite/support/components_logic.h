// The components step of the report wizard, free of any window: the component catalogue of
// the four product families with the versions installed, what the step shows, and the
// product description that its Next writes into ApplicationName.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "suite/support/wizard_state.h"
#include "ui/prompt.h"

namespace cvd::support {

inline constexpr const char* kApplicationNameMissing = "Application name has not been entered";
inline constexpr const char* kOthersFrame = "Othersfrm";
inline constexpr const char* kOthersProduct = "Others";

struct ComponentFamily {
  const char* product;  // the product option's caption that shows it
  const char* frame;
  const char* group;  // the option buttons' name: "Trap" for Trap(0) to Trap(2)
  int options;
};
inline constexpr std::array<ComponentFamily, 4> kFamilies{{
    {"Corvida", "Corvidafrm", "Corvida", 3},
    {"Kestrion", "Trapfrm", "Trap", 3},
    {"Marlowen for Windows", "Eventfrm", "EventComponent", 4},
    {"Tidemark? for Windows", "Tidemarkfrm", "Tidemarkfor", 3},
}};

struct ComponentEntry {
  std::string label;
  std::string text;  // "Viewer) - v6.1" or "Viewer)"
};

// The install folder of a product by its registry key name (ignoring case); empty when the
// registry records none.
std::string getProductFolder(const reg::Registry& registry, std::string_view productKey);

// What the step shows after its activation.
struct ComponentsView {
  std::string frame;                  // the frame shown; empty: none
  std::vector<std::string> captions;  // of the shown family's option buttons
  int selected = -1;                  // the option selected, -1: none
  std::string othersText;             // Text1, for "Others"
  bool nextEnabled = false;
};

class ComponentsLogic {
 public:
  // `programFolder` holds the running cvdSupport, whose own version the catalogue reports.
  ComponentsLogic(WizardState& state, const reg::Registry& registry, ui::Prompt& prompt,
                  std::filesystem::path programFolder);

  // Load and activation: reads the catalogue afresh and restores the earlier choice.
  ComponentsView activate();
  // A click on option `index` of the shown family.
  void chooseOption(int index);
  // Next is enabled exactly when Text1 holds text.
  bool othersChanged(const std::string& text) const { return !text.empty(); }
  // On a failure shows its message and stays (Step::Components).
  Step next(const std::string& othersText);
  Step back() const { return Step::Product; }
  Step cancel() const { return Step::None; }

  const std::vector<ComponentEntry>& entries(int family) const { return entries_[family]; }

 private:
  void loadAllCvdComponents();
  void addProductToList(const std::string& regKeyName, const std::string& originalName,
                        const std::string& Version);
  std::string componentVersion(const std::string& regKeyName, const std::string& Version) const;
  std::string getComponentText(const std::string& label) const;
  int shownFamily() const;

  WizardState& state_;
  const reg::Registry& registry_;
  ui::Prompt& prompt_;
  std::filesystem::path programFolder_;
  std::array<std::vector<ComponentEntry>, 4> entries_;
};

}  // namespace cvd::support
