// What every window of the support centre receives: the wizard's state that outlives its
// windows, the registry, the window seams, this computer's facts, the mail route, the
// support address, the program's own folder and the save-file chooser.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/registry/registry.h"
#include "suite/support/report_mailer.h"
#include "suite/support/system_facts.h"
#include "suite/support/wizard_state.h"
#include "ui/widgets/services.h"

namespace cvd::support {

struct SupportContext {
  WizardState& state;
  reg::Registry registry;
  ui::Services services;
  const SystemFacts& facts;
  ReportMailer& mailer;
  std::string supportAddress;
  std::filesystem::path programFolder;
  // The save dialog: the chosen file, empty when the user cancelled.
  std::function<std::filesystem::path(QWidget* owner)> chooseSaveFile;
};

// The save dialog of the summary: title "Save", every file, no overwrite question.
std::filesystem::path ChooseSaveFile(QWidget* owner);

}  // namespace cvd::support
