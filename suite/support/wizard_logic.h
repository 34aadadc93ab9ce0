// The product, user and problem steps of the report wizard, free of any window: what each
// step shows when it opens, the checks and the fields each button writes, and which step comes
// next. The windows only show what these return and forward their buttons.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "suite/support/wizard_state.h"
#include "ui/prompt.h"

namespace cvd::support {

struct ProductOption {
  const char* control;
  const char* caption;
};
// The eight products, left column first.
inline constexpr std::array<ProductOption, 8> kProductOptions{{
    {"rdoCorvida", "Corvida"},
    {"rdoTidemark", "Tidemark? for Windows"},
    {"rdoEvent", "Marlowen for Windows"},
    {"rdoTrap", "Kestrion"},
    {"rdoCorvidaExplorer", "Corvida Explorer"},
    {"rdoTidemarkSNMP", "Tidemark? for SNMP"},
    {"rdoBelvanto", "Belvanto"},
    {"rdoOther", "Others"},
}};

inline constexpr const char* kNameRequired = "Name is a required field.";
inline constexpr const char* kEmailRequired = "Email is a required field.";
inline constexpr const char* kSeverityRequired = "Problem Severity is a required field.";
inline constexpr const char* kTitleRequired = "Problem Title is a required field.";
inline constexpr const char* kDescriptionRequired = "Problem Description is a required field.";
inline constexpr std::array<const char*, 3> kSeverities{"Low", "Medium", "High"};
inline constexpr const char* kDefaultSeverity = "Medium";
inline constexpr const char* kNoVersion = " - ";

// The log folder of a product by its option caption (ignoring case); empty when the product
// records none.
std::string getLogFilePath(const reg::Registry& registry, std::string_view prodName);

class ProductLogic {
 public:
  explicit ProductLogic(WizardState& state) : state_(state) {}
  // The caption of the option to select when the step opens (the one chosen before).
  std::optional<std::string> load();
  void choose(const std::string& caption);
  Step next();
  Step cancel();

 private:
  WizardState& state_;
};

class UserLogic {
 public:
  UserLogic(WizardState& state, const reg::Registry& registry, ui::Prompt& prompt)
      : state_(state), registry_(registry), prompt_(prompt) {}
  // What the boxes show on opening: what the problem step's Back left, else empty boxes and
  // "Medium". Reading it empties it, so that reaching the step forward shows empty boxes.
  UserBoxes load();
  // Checks the boxes; on a failure shows its message and stays (Step::User).
  Step next(const UserBoxes& boxes);
  Step back() const { return state_.prevProductFrame ? Step::Product : Step::Components; }

 private:
  WizardState& state_;
  const reg::Registry& registry_;
  ui::Prompt& prompt_;
};

class ProblemLogic {
 public:
  ProblemLogic(WizardState& state, ui::Prompt& prompt) : state_(state), prompt_(prompt) {}
  ProblemBoxes load() const { return state_.problemBoxes; }
  Step next(const ProblemBoxes& boxes);
  // Shows the user step again with the details as last stored.
  Step back();

 private:
  WizardState& state_;
  ui::Prompt& prompt_;
};

// The product name and version of an application name: the text before its first "-" and
// the text from the third character after it; " - " as version when there is no "-".
void SplitApplicationName(const std::string& applicationName, std::string& product,
                          std::string& version);

}  // namespace cvd::support
