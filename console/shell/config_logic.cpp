/*
 * Loads three numeric settings from the registry, decides which question to ask before they are
 * overwritten, and writes them back. open() must run first, because confirm() and save() compare
 * the intervals with the copy it leaves in opened_; the trap limit is instead compared with the
 * running console's value in the context. confirm() and save() run inside guarded(), which turns a
 * thrown std::exception into a message and a false result, while open() lets exceptions through to
 * its caller.
 */
#include "console/shell/config_logic.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>

#include "console/settings/console_names.h"
#include "console/shell/restart_service.h"
#include "platform/registry/registry_values.h"

namespace cvd::console {

namespace {

constexpr char kIntervalsChangedText[] =
    "You have changed acknowledge or purge frequency. This requires Kestrion Manager service to be "
    "restarted.";
constexpr char kLimitChangedText[] =
    "You have changed the limit for maximum traps shown. You have to restart this program for this "
    "configuration to be applied.";
constexpr char kContinueText[] = "Do you want to continue?";
constexpr char kRestartFailedText[] =
    "Failed to restart 'KxReceiver' service. Please restart manually.";

// Only text that is a whole decimal number counts: "12h", " 12" and an empty string give the
// fallback. A number outside the range moves to the nearer end, so with a range of 1 to 24 a
// stored "30" gives 24 and "0" gives 1.
std::int32_t ReadNumber(const reg::Registry& registry, const char* name, std::int32_t fallback,
                        std::int32_t low, std::int32_t high) {
  std::string text;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kManagerKey, name, text))
    return fallback;
  // Parsing in 64 bits lets a value such as 4294967295 reach the clamp and end at the upper bound
  // instead of failing as out of range.
  std::int64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, low, high));
}

// The question OK asks before it saves; empty when nothing needs confirming.
std::string ConfirmationText(bool intervalsChanged, bool limitChanged) {
  if (!intervalsChanged && !limitChanged) return "";
  std::string text = intervalsChanged ? kIntervalsChangedText : "";
  // Only the limit changed: the question starts with an empty line.
  if (limitChanged) text += std::string("\r") + kLimitChangedText;
  return text + "\r\r" + kContinueText;
}

}  // namespace

int RestartReceiver() { return RestartService(kReceiverServiceName); }

// Keeps references to the context and the prompt, so both must outlive this object.
ConfigLogic::ConfigLogic(reg::Registry registry, ConsoleContext& context, ui::Prompt& prompt,
                         RestartReceiverFn restartReceiver)
    : registry_(std::move(registry)),
      context_(context),
      prompt_(prompt),
      restartReceiver_(std::move(restartReceiver)) {}

const ConfigValues& ConfigLogic::open() {
  opened_ = {
      ReadNumber(registry_, kAckHoursValue, kDefaultAckHours, kMinAckHours, kMaxAckHours),
      ReadNumber(registry_, kPurgeDaysValue, kDefaultPurgeDays, kMinPurgeDays, kMaxPurgeDays),
      ReadNumber(registry_, kMaxViewTrapsValue, kDefaultViewTraps, kMinViewTraps, kMaxViewTraps)};
  return opened_;
}

// With 5000 in the registry and 3000 in the context, pressing OK on an untouched dialog still asks
// about the limit, since 5000 differs from 3000.
bool ConfigLogic::confirm(const ConfigValues& shown) {
  return guarded([&] {
    std::string question =
        ConfirmationText(intervalsChanged(shown), shown.maxViewTraps != context_.gMaxViewTraps);
    return question.empty() || prompt_.show({kProgramTitle, question, ui::Icon::Question,
                                             ui::Buttons::YesNo}) == ui::Answer::Yes;
  });
}

bool ConfigLogic::save(const ConfigValues& shown) {
  return guarded([&] {
    struct Write {
      const char* value;
      std::int32_t number;
      const char* failure;
    } writes[] = {
        {kAckHoursValue, shown.ackHours, "Could not set acknowledgement frequency."},
        {kPurgeDaysValue, shown.purgeDays, "Could not set purge frequency."},
        {kMaxViewTrapsValue, shown.maxViewTraps, "Could not set maximum view limit."},
    };
    for (const Write& write : writes) {
      if (!reg::RegWriteDword(registry_, reg::Hive::LocalMachine, kManagerKey, write.value,
                              static_cast<std::uint32_t>(write.number)))
        prompt_.show({kProgramTitle, write.failure, ui::Icon::Critical, ui::Buttons::Ok});
    }
    // Runs even when a write above returned false; only an exception skips it.
    context_.gMaxViewTraps = shown.maxViewTraps;

    // A failed restart is only reported; the result is still true.
    if (intervalsChanged(shown) && restartReceiver_() != 0)
      prompt_.show({kProgramTitle, kRestartFailedText, ui::Icon::Critical, ui::Buttons::Ok});
    return true;
  });
}

bool ConfigLogic::intervalsChanged(const ConfigValues& shown) const {
  return shown.ackHours != opened_.ackHours || shown.purgeDays != opened_.purgeDays;
}

bool ConfigLogic::guarded(const std::function<bool()>& operation) {
  try {
    return operation();
  } catch (const std::exception& error) {
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical, ui::Buttons::Ok});
    return false;
  }
}

}  // namespace cvd::console
