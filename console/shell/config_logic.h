// What the configuration dialog (frmConfig) edits and does, free of any window: the
// receiver's acknowledge and purge intervals and the console's per-window trap limit, kept as
// REG_DWORD values of the Manager key. The dialog only shows these values and forwards OK;
// Cancel writes nothing, so it has no operation here.
#pragma once

#include <cstdint>
#include <functional>

#include "console/common/console_context.h"
#include "platform/registry/registry.h"
#include "ui/prompt.h"

namespace cvd::console {

inline constexpr const char* kAckHoursValue = "KxAckFreqHours";
inline constexpr const char* kPurgeDaysValue = "KxPurgeFreqDays";
inline constexpr const char* kMaxViewTrapsValue = "MaxViewTraps";

// What the dialog's controls can show; a stored value outside is shown at the nearest end.
inline constexpr std::int32_t kMinAckHours = 1, kMaxAckHours = 24, kDefaultAckHours = 12;
inline constexpr std::int32_t kMinPurgeDays = 1, kMaxPurgeDays = 90, kDefaultPurgeDays = 7;
inline constexpr std::int32_t kMinViewTraps = 1000, kMaxViewTraps = 10000, kViewTrapsStep = 1000,
                              kDefaultViewTraps = 1000;

struct ConfigValues {
  std::int32_t ackHours = kDefaultAckHours;
  std::int32_t purgeDays = kDefaultPurgeDays;
  std::int32_t maxViewTraps = kDefaultViewTraps;
  bool operator==(const ConfigValues&) const = default;
};

// Restarts the receiver service: 0 when it runs again, else RestartService's failure.
using RestartReceiverFn = std::function<int()>;
// The restart the running console uses: RestartService of KxReceiver.
int RestartReceiver();

class ConfigLogic {
 public:
  // OK sets `context.gMaxViewTraps`; the registry, prompt and restart are used as given.
  ConfigLogic(reg::Registry registry, ConsoleContext& context, ui::Prompt& prompt,
              RestartReceiverFn restartReceiver);

  // Opening: reads the three values (one that is missing or no number gives its default)
  // and remembers them, so that OK sees what changed.
  const ConfigValues& open();
  const ConfigValues& opened() const { return opened_; }

  // OK comes in two steps, so that the window shows the hourglass only while it saves.
  // First the question, asked only when an interval or the limit changed: true when saving
  // may go on (nothing to ask, or Yes); on No the dialog stays open and nothing is written.
  bool confirm(const ConfigValues& shown);
  // Then the save: writes the three values (each failure shown, the next still written),
  // sets gMaxViewTraps, and restarts the receiver when an interval changed, since the
  // receiver reads the intervals only when it starts. True when the dialog may close; any
  // other error is shown and keeps it open, values already written staying written.
  bool save(const ConfigValues& shown);

 private:
  bool intervalsChanged(const ConfigValues& shown) const;
  // Runs one operation; an error it throws is shown, and the result is then false.
  bool guarded(const std::function<bool()>& operation);

  reg::Registry registry_;
  ConsoleContext& context_;
  ui::Prompt& prompt_;
  RestartReceiverFn restartReceiver_;
  ConfigValues opened_;
};

}  // namespace cvd::console
