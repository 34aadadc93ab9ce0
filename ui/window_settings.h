// Per-user settings of a window program (window placement and the like), by application
// title, section and key, every value kept as text. They live in the current user's branch
// of the registry, under Software\Program Settings\<title>\<section>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace cvd::ui {

inline constexpr const char* kProgramSettingsKey = "Software\\Program Settings";

class WindowSettings {
 public:
  WindowSettings(reg::Registry registry, std::string title, std::string section = "Settings");

  // The stored text, or `fallback` when the key is missing or cannot be read.
  std::string get(std::string_view key, std::string_view fallback) const;
  // The stored number, or `fallback` when the key is missing or its text is no number.
  std::int32_t getNumber(std::string_view key, std::int32_t fallback) const;
  // False when the value could not be written.
  bool save(std::string_view key, std::string_view text) const;
  bool saveNumber(std::string_view key, std::int32_t number) const;

  std::string keyPath() const;

 private:
  reg::Registry registry_;
  std::string title_;
  std::string section_;
};

}  // namespace cvd::ui
