/*
 * Reads and writes settings as text values under one registry key of the current user. Each read
 * or write opens the key anew and asks only for the access it needs. The number methods go through
 * the text ones, so a failure there becomes the fallback or false here too.
 */
#include "ui/window_settings.h"

#include <charconv>

namespace cvd::ui {

WindowSettings::WindowSettings(reg::Registry registry, std::string title, std::string section)
    : registry_(std::move(registry)), title_(std::move(title)), section_(std::move(section)) {}

std::string WindowSettings::keyPath() const {
  return std::string(kProgramSettingsKey) + "\\" + title_ + "\\" + section_;
}

std::string WindowSettings::get(std::string_view key, std::string_view fallback) const {
  reg::Key settings;
  reg::Value value;
  if (registry_.openKey(reg::Hive::CurrentUser, keyPath(), reg::access::kQueryValue, settings) !=
          0 ||
      settings.query(key, value) != 0)
    return std::string(fallback);
  auto text = value.text();
  return text ? *text : std::string(fallback);
}

std::int32_t WindowSettings::getNumber(std::string_view key, std::int32_t fallback) const {
  // With an empty fallback, a missing value and an empty text both end in the caller's number.
  std::string text = get(key, "");
  std::int32_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole text must be a number in range: "12px" stops the parse at "p" and gives the
  // fallback, as does a leading space or plus sign.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return number;
}

bool WindowSettings::save(std::string_view key, std::string_view text) const {
  reg::Key settings;
  if (registry_.createKey(reg::Hive::CurrentUser, keyPath(), reg::access::kSetValue, settings) != 0)
    return false;
  return settings.set(key, reg::Value::String(text)) == 0;
}

bool WindowSettings::saveNumber(std::string_view key, std::int32_t number) const {
  // Plain decimal digits, with a minus sign where needed, are what getNumber parses back.
  return save(key, std::to_string(number));
}

}  // namespace cvd::ui
