/*
 * Builds the window's settings from three layers, the command line over the registry over a
 * default, and writes them back to one per-user key. The small readers turn a key that is not
 * open, a failed query or a value that gives no text or number into the fallback, so a first start
 * needs no case of its own.
 */
#include "tftp/window/tftp_settings.h"

#include <cstdlib>

namespace cvd::tftp {

namespace {

std::string ReadText(const reg::Key& key, const char* name, const std::string& fallback) {
  reg::Value value;
  if (!key.isOpen() || key.query(name, value) != 0) return fallback;
  return value.text().value_or(fallback);
}

std::uint32_t ReadNumber(const reg::Key& key, const char* name, std::uint32_t fallback) {
  reg::Value value;
  if (!key.isOpen() || key.query(name, value) != 0) return fallback;
  return value.dword().value_or(fallback);
}

// An empty command-line text counts as not given.
std::string Pick(const std::string& commandLine, const reg::Key& key, const char* name,
                 const std::string& fallback) {
  return commandLine.empty() ? ReadText(key, name, fallback) : commandLine;
}

}  // namespace

std::string DefaultFolder() {
  // A variable set to an empty text counts as unset; with HOME unset too, the result is
  // "/Desktop".
  if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop && *desktop) return desktop;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/Desktop";
}

TftpSettings LoadSettings(const reg::Registry& registry, const CTftpCommandLineInfo& commandLine,
                          const std::string& defaultFolder) {
  reg::Key key;
  // The result needs no check, as each reader tests isOpen() itself.
  registry.openKey(reg::Hive::CurrentUser, kSettingsKey, reg::access::kRead, key);
  TftpSettings settings;
  settings.inpath = Pick(commandLine.incoming, key, "inpath", defaultFolder);
  settings.outpath = Pick(commandLine.outgoing, key, "outpath", defaultFolder);
  settings.logpath = Pick(commandLine.log, key, "logpath", defaultFolder);
  settings.overwriteincoming = ReadNumber(key, "overwriteincoming", 1);
  // A flag of its own tells "not given" from a given 0.
  if (commandLine.overwriteGiven)
    settings.overwriteincoming = static_cast<std::uint32_t>(commandLine.overwrite);
  // Not among the stored values, so each start begins with saving on.
  settings.saveOnExit = true;
  settings.port = ReadNumber(key, "port", kTftpPort);
  // Keeps the port within 16 bits: a stored 0 or 70000 becomes 69.
  if (settings.port == 0 || settings.port > 65535) settings.port = kTftpPort;
  return settings;
}

std::optional<std::uint16_t> ParsePort(const std::string& text) {
  std::uint32_t port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so the number cannot overflow however long the text is: the largest
    // value reached is 65535 * 10 + 9. Leading zeros pass, so "0069" gives 69.
    if (port > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;  // the empty text included
  return static_cast<std::uint16_t>(port);
}

void SaveSettings(const reg::Registry& registry, const TftpSettings& settings) {
  if (!settings.saveOnExit) return;
  reg::Key key;
  if (registry.createKey(reg::Hive::CurrentUser, kSettingsKey, reg::access::kWrite, key) != 0)
    return;
  key.set("inpath", reg::Value::String(settings.inpath));
  key.set("outpath", reg::Value::String(settings.outpath));
  key.set("logpath", reg::Value::String(settings.logpath));
  key.set("overwriteincoming", reg::Value::Dword(settings.overwriteincoming));
  key.set("port", reg::Value::Dword(settings.port));
}

}  // namespace cvd::tftp
