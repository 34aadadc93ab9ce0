// The uninstall hooks of the trap manager and of the trap viewer. The uninstall program
// calls the "initialize" hook before it removes the installed files and the "uninitialize"
// hook after. The suite's shared parts (data source, database, suite console, explorer and
// support files and keys) are counted by RefCount of the suite key, one for each installed
// product that uses them; the trap manager's hook removes them when the count falls to 0.
//
// The hooks never fail: whatever is missing is passed over.
#pragma once

#include <filesystem>
#include <optional>

#include "libs/insthooks/service_helpers.h"
#include "platform/registry/registry.h"
#include "ui/prompt.h"

namespace cvd::insthooks {

struct HookContext {
  reg::Registry registry;
  ui::Prompt& prompt;
  Sleep sleep = SleepFor;
};

void ManagerUninstInitialize(const HookContext& context);
void ManagerUninstUnInitialize(const HookContext& context);

// The viewer's install folder, read by its first hook and kept for its second.
struct ViewerState {
  std::optional<std::filesystem::path> installPath;
};
void ViewerUninstInitialize(const HookContext& context, ViewerState& state);
void ViewerUninstUnInitialize(const HookContext& context, const ViewerState& state);

}  // namespace cvd::insthooks
