/*
 * Reads NAME=value lines over a table of four defaults, then compares the result with the
 * environment of the process. It only reports the differences and sets no variable itself. A
 * missing record returns before the comparison, so no conflict is reported then.
 */
#include "packaging/uninstall/installed_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/registry/registry.h"

namespace cvd::packaging {

namespace fs = std::filesystem;

bool SamePlace(const fs::path& one, const fs::path& other) {
  std::error_code ignored;
  auto plain = [&](const fs::path& path) {
    fs::path normal = fs::absolute(path, ignored).lexically_normal();
    // A trailing slash leaves no file name, so "/etc/" is cut to "/etc" and compares equal to it.
    return normal.has_filename() ? normal : normal.parent_path();
  };
  return plain(one) == plain(other) || fs::equivalent(one, other, ignored);
}

RecordedSettings ReadSettings(const fs::path& record) {
  RecordedSettings settings;
  std::ifstream in(record);
  if (!in) return settings;
  const passwd* account = getpwuid(getuid());
  std::map<std::string, std::string> used{
      {"CVD_ROOT", cvd::reg::Registry::kDefaultRoot},
      {"ODBCINI", std::string(account != nullptr ? account->pw_dir : "") + "/.odbc.ini"},
      {"ODBCSYSINI", "/etc"},
      {"CVD_UNIT_DIR", kSystemUnitFolder}};
  for (std::string line; std::getline(in, line);) {
    std::size_t equals = line.find('=');
    if (equals == std::string::npos || !used.contains(line.substr(0, equals))) continue;
    // The split is at the first equals sign, so a value may hold more of them; a name given twice
    // takes its last value.
    settings.recorded[line.substr(0, equals)] = used[line.substr(0, equals)] =
        line.substr(equals + 1);
  }
  for (const auto& [name, value] : used) {
    const char* given = std::getenv(name.c_str());
    if (given != nullptr && *given != '\0' && !SamePlace(given, value))
      settings.others.push_back(name + " is " + given + "; this installation's is " + value +
                                (settings.recorded.contains(name) ? "" : " (the default)"));
  }
  return settings;
}

}  // namespace cvd::packaging
