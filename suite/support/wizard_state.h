// What outlives each window of the report wizard: the report fields, the product choice and
// the remembered state of the steps. One WizardState lives for the whole run of the program;
// each step's window reads and writes it through its logic class.
#pragma once

#include <string>

#include "suite/support/report_fields.h"

namespace cvd::support {

inline constexpr const char* kSupportTitle = "Corvida Support Center";

// The wizard's steps; None ends the wizard.
enum class Step { None, Product, Components, User, Problem, Summary };

// What the user step's boxes show.
struct UserBoxes {
  std::string name, email, phone, severity;
  bool operator==(const UserBoxes&) const = default;
};

// What the problem step's boxes show.
struct ProblemBoxes {
  std::string title, description;
  bool operator==(const ProblemBoxes&) const = default;
};

// The components step's own memory.
struct ComponentsMemory {
  std::string CurrentProduct;
  std::string ChosenComponent;
  std::string ChosenOption;  // "Trap(1)"
  std::string OthersName;
};

struct WizardState {
  ReportFields report;
  // The product step's public texts.
  std::string ApplicationName;
  std::string Application;
  std::string APPLICATION_SELECTED;
  // True when the user step was reached straight from the product step.
  bool prevProductFrame = false;
  ComponentsMemory components;
  // What the next opening of the user step shows; the problem step's Back fills it.
  UserBoxes userBoxes;
  // What the next opening of the problem step shows.
  ProblemBoxes problemBoxes;
};

}  // namespace cvd::support
