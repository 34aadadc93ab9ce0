/*
 * Holds the state behind the compaction box: the size limit being edited, the current database
 * size, the info line and which buttons are enabled. load fills it, sizeEdited and save handle the
 * limit, and compactNow asks for confirmation and runs the compaction, calling update() whenever
 * the box has to show a change midway.
 */
#include "suite/console/compact_db_logic.h"

#include "platform/registry/registry_values.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

CompactDbLogic::CompactDbLogic(reg::Registry registry, ui::Prompt& prompt,
                               std::vector<HoldingService> services, CompactionHooks hooks,
                               std::function<std::int64_t()> currentSize,
                               std::function<void()> changed, std::function<bool()> confirm)
    : registry_(std::move(registry)),
      prompt_(prompt),
      services_(std::move(services)),
      hooks_(std::move(hooks)),
      currentSize_(std::move(currentSize)),
      changed_(std::move(changed)),
      confirm_(std::move(confirm)) {
  // Replaces a progress hook passed in by the caller. It captures this, so the object has to stay
  // in place while a compaction runs.
  hooks_.progress = [this](const std::string& text, int percent) {
    state_.progress = text;
    state_.percent = percent;
    update();
  };
}

std::string CompactDbLogic::sizeText(std::int64_t bytes) const {
  return "Current Database size: " + std::to_string(SizeInMegabytes(bytes)) + " MB";
}

void CompactDbLogic::load() {
  if (auto limit = ReadSizeLimit(registry_)) {
    state_.size = std::to_string(*limit);
  } else {
    // With no limit to read, the field shows 0 and is locked.
    state_.size = "0";
    state_.sizeEnabled = false;
  }
  std::int64_t size = 0;
  // A size that cannot be read is shown as 0 MB and does not keep the box from loading.
  try {
    size = currentSize_();
  } catch (const std::exception&) {
  }
  state_.currentSize = sizeText(size);
  state_.saveEnabled = false;
  state_.info = "Select 'Compact Now' to start compacting the Database";
}

void CompactDbLogic::sizeEdited(const std::string& text) {
  state_.size = text;
  state_.saveEnabled = !text.empty();
  state_.info = "Select 'Save' to change the configuration to new value";
}

bool CompactDbLogic::save() {
  std::uint32_t limit = 0;
  // Builds the number digit by digit, so the text must hold digits alone: "250" goes through 2 and
  // 25 to 250.
  for (char c : state_.size) limit = limit * 10 + static_cast<std::uint32_t>(c - '0');
  if (!reg::RegWriteDword(registry_, reg::Hive::LocalMachine, kSuiteKey, kMaxDbSizeValue, limit)) {
    prompt_.show({kProgramTitle, "Configuration could not be updated. Registry access failed.",
                  ui::Icon::Critical});
    // saveEnabled is left as it was, so the user can try again.
    return false;
  }
  state_.info = "Configuration updated successfully";
  state_.saveEnabled = false;
  return true;
}

void CompactDbLogic::compactNow() {
  // Kept because the buttons are switched off during the run, and an unsaved limit must still be
  // savable afterwards.
  const bool saveWasEnabled = state_.saveEnabled;
  state_.info = "Close all Corvida components and select 'Yes'";
  state_.saveEnabled = state_.compactEnabled = state_.closeEnabled = false;
  update();
  // Every way of closing the box but its "&OK" counts as no.
  const bool confirmed = confirm_ && confirm_();
  // A missing confirm_ function counts as no, too.
  if (!confirmed) {
    state_.compactEnabled = true;
    state_.info = "Database compaction was cancelled";
  } else {
    state_.compacting = true;
    update();
    DatabaseCompaction compaction(services_, prompt_, hooks_);
    CompactionResult result = compaction.run();
    // After a success compactEnabled stays false, so the button remains off; a cancelled or failed
    // run turns it on again.
    if (result.done) {
      state_.currentSize = sizeText(result.sizeAfter);
      state_.info = "Database compaction completed successfully";
    } else {
      state_.compactEnabled = true;
      state_.info = "Database compaction encountered error";
    }
  }
  state_.compacting = false;
  state_.saveEnabled = saveWasEnabled;
  state_.closeEnabled = true;
  update();
}

}  // namespace cvd::suite
