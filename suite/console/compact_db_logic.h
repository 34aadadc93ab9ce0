// The "Database Maintenance" dialog (frmCompactDB) without its widgets: the size limit that
// start-up reminds of, and "Compact Now" with its confirmation, progress and outcome.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "suite/console/compaction.h"
#include "ui/prompt.h"

namespace cvd::suite {

// The warning box (frmCompactWarning) that "Compact &Now" shows first.
inline constexpr const char* kCompactWarningText =
    "Compaction cannot take place if any Corvida component has an open Database connection. "
    "Before proceeding please ensure Corvida components are closed.\r\rDo you want to proceed?";

struct CompactDbState {
  std::string size;  // txtSize
  bool sizeEnabled = true;
  std::string currentSize;  // lblCurSize
  std::string info;         // lblInfo
  std::string progress;     // lblProgress
  int percent = 0;          // pbProgress
  bool saveEnabled = false, compactEnabled = true, closeEnabled = true;
  bool compacting = false;  // the progress frame is shown and closing is refused
};

class CompactDbLogic {
 public:
  // `hooks.progress` is the logic's own (it keeps the state); `changed` is called after each
  // change of the state while a compaction runs, so the window can show it. `confirm` shows
  // the warning box and says whether the user chose to proceed.
  CompactDbLogic(reg::Registry registry, ui::Prompt& prompt, std::vector<HoldingService> services,
                 CompactionHooks hooks, std::function<std::int64_t()> currentSize,
                 std::function<void()> changed, std::function<bool()> confirm);

  const CompactDbState& state() const { return state_; }
  void load();
  void sizeEdited(const std::string& text);
  // "&Save Config"; false when the dialog is to close (the registry refused the value).
  bool save();
  // "Compact &Now", with the confirmation first.
  void compactNow();

 private:
  void update() {
    if (changed_) changed_();
  }
  std::string sizeText(std::int64_t bytes) const;

  reg::Registry registry_;
  ui::Prompt& prompt_;
  std::vector<HoldingService> services_;
  CompactionHooks hooks_;
  std::function<std::int64_t()> currentSize_;
  std::function<void()> changed_;
  std::function<bool()> confirm_;
  CompactDbState state_;
};

}  // namespace cvd::suite
