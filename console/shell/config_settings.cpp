/*
 * Reads three numeric settings from the registry, asks before changing them and stores them, in
 * free functions that keep no state between calls. The caller therefore holds what
 * ReadConfigValues returned and passes it back as `opened` to ConfirmConfigValues and
 * SaveConfigValues, which derive from it whether an interval changed. The running trap limit is
 * likewise the caller's: the question only compares it, the save overwrites it. Nothing here
 * catches exceptions, so one thrown by a registry, prompt or restart call reaches the caller.
 */
#include "console/shell/config_settings.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "console/settings/console_names.h"
#include "console/settings/registry_values.h"

namespace cvd::console {

namespace {

constexpr char kIntervalsChangedText[] =
    "You have changed acknowledge or purge frequency. This requires Kestrion Manager service to be "
    "restarted.";
constexpr char kLimitChangedText[] =
    "You have changed the limit for maximum traps shown. You have to restart this program for this "
    "configuration "
    "to be applied.";
constexpr char kContinueText[] = "Do you want to continue?";
constexpr char kRestartFailedText[] =
    "Failed to restart 'KxReceiver' service. Please restart manually.";

// The fallback covers a failed read, empty text, trailing characters as in "7 days" and digits too
// large for 64 bits. Whatever parses is clamped: with a range of 1000 to 10000, "250" becomes 1000
// and "20000" becomes 10000.
std::int32_t ReadNumber(const reg::Registry& registry, const char* name, std::int32_t fallback,
                        std::int32_t low, std::int32_t high) {
  std::string text;
  if (!RegReadValue(registry, reg::Hive::LocalMachine, kManagerKey, name, text)) return fallback;
  std::int64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, low, high));
}

// The limit is left out, because a change to it does not restart the receiver.
bool IntervalsChanged(const ConfigValues& shown, const ConfigValues& opened) {
  return shown.ackHours != opened.ackHours || shown.purgeDays != opened.purgeDays;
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

ConfigValues ReadConfigValues(const reg::Registry& registry) {
  // The order must follow the fields of ConfigValues: all three are 32-bit integers, so a swapped
  // pair would still compile.
  return {
      ReadNumber(registry, kAckHoursValue, kDefaultAckHours, kMinAckHours, kMaxAckHours),
      ReadNumber(registry, kPurgeDaysValue, kDefaultPurgeDays, kMinPurgeDays, kMaxPurgeDays),
      ReadNumber(registry, kMaxViewTrapsValue, kDefaultViewTraps, kMinViewTraps, kMaxViewTraps)};
}

bool ConfirmConfigValues(const ConfigValues& shown, const ConfigValues& opened,
                         std::int32_t maxViewTraps, ui::Prompt& prompt) {
  std::string question =
      ConfirmationText(IntervalsChanged(shown, opened), shown.maxViewTraps != maxViewTraps);
  return question.empty() || prompt.show({kProgramTitle, question, ui::Icon::Question,
                                          ui::Buttons::YesNo}) == ui::Answer::Yes;
}

void SaveConfigValues(const ConfigValues& shown, const ConfigValues& opened,
                      std::int32_t& maxViewTraps, const reg::Registry& registry, ui::Prompt& prompt,
                      const std::function<int()>& restartReceiver) {
  struct Write {
    const char* value;
    std::int32_t number;
    const char* failure;
  } writes[] = {
      {kAckHoursValue, shown.ackHours, "Could not set acknowledgement frequency."},
      {kPurgeDaysValue, shown.purgeDays, "Could not set purge frequency."},
      {kMaxViewTrapsValue, shown.maxViewTraps, "Could not set maximum view limit."},
  };
  // Up to three messages can appear, one per write that returns false.
  for (const Write& write : writes) {
    if (!RegWriteDword(registry, reg::Hive::LocalMachine, kManagerKey, write.value,
                       static_cast<std::uint32_t>(write.number)))
      prompt.show({kProgramTitle, write.failure, ui::Icon::Critical, ui::Buttons::Ok});
  }
  maxViewTraps = shown.maxViewTraps;

  // Comes after the writes so that a restarted receiver finds the new intervals; with both
  // intervals unchanged the restart is not called at all.
  if (IntervalsChanged(shown, opened) && restartReceiver() != 0)
    prompt.show({kProgramTitle, kRestartFailedText, ui::Icon::Critical, ui::Buttons::Ok});
}

}  // namespace cvd::console
