// The TFTP window's settings: the incoming, outgoing and log folders and the overwrite
// setting, kept per user in the registry under Software\Vantorel\zarntftp\Settings. Read at
// start (the command line first), written at exit while "Save settings on exit" is checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry/registry.h"
#include "tftp/window/command_line.h"

namespace cvd::tftp {

inline constexpr const char* kSettingsKey = "Software\\Vantorel\\zarntftp\\Settings";
inline constexpr std::uint16_t kTftpPort = 69;

struct TftpSettings {
  std::string inpath;
  std::string outpath;
  std::string logpath;
  // 1: a write request may replace a file; 0: it is refused. Kept as stored (5 stays 5).
  std::uint32_t overwriteincoming = 1;
  bool saveOnExit = true;
  // The UDP port that requests come to ("port"; 69 unless the user chose another).
  std::uint32_t port = kTftpPort;
  bool operator==(const TftpSettings&) const = default;
};

// The folder a setting that was never stored starts at: the user's desktop folder
// (XDG_DESKTOP_DIR, else ~/Desktop), as the first start has always offered it.
std::string DefaultFolder();

// Each folder from the command line when given there, else from the registry, else
// `defaultFolder`; the overwrite value from the command line's "over" when given, else the
// registry, else 1.
TftpSettings LoadSettings(const reg::Registry& registry, const CTftpCommandLineInfo& commandLine,
                          const std::string& defaultFolder);

// A port as typed: decimal digits only, 1 to 65535.
std::optional<std::uint16_t> ParsePort(const std::string& text);

// Writes the five values when `settings.saveOnExit` is set; failures are ignored, as a
// window that is closing has nobody to tell.
void SaveSettings(const reg::Registry& registry, const TftpSettings& settings);

}  // namespace cvd::tftp
