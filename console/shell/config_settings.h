// The settings the configuration dialog edits: the receiver's acknowledge and purge
// intervals and the console's per-window trap limit (REG_DWORD values of the Manager key),
// and what OK does with them. The dialog itself (frm_config.h) only shows and forwards.
#pragma once

#include <cstdint>
#include <functional>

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

// The stored values; a value that is missing or no number gives its default.
ConfigValues ReadConfigValues(const reg::Registry& registry);

// OK of the dialog, in two steps. `opened` holds the values the dialog showed when it
// opened, `maxViewTraps` the running console's limit.
//
// First the question, asked only when an interval or the limit changed: true when saving
// may go on (nothing to ask, or Yes).
bool ConfirmConfigValues(const ConfigValues& shown, const ConfigValues& opened,
                         std::int32_t maxViewTraps, ui::Prompt& prompt);
// Then the save: writes the three values (each failure shown, the next still written), sets
// the running console's limit, and restarts the receiver when an interval changed, so that
// it takes the new intervals (the receiver reads them only when it starts).
void SaveConfigValues(const ConfigValues& shown, const ConfigValues& opened,
                      std::int32_t& maxViewTraps, const reg::Registry& registry, ui::Prompt& prompt,
                      const std::function<int()>& restartReceiver);

}  // namespace cvd::console
