// The settings an install used, which choose the installation's machine state folder, odbc.ini
// files and unit folder (CVD_ROOT, ODBCINI, ODBCSYSINI, CVD_UNIT_DIR): the install records
// them in P/share/halcyra/environment as NAME=value lines, a setting it does not name being
// the default. An installation's later runs, its update and its uninstall, work with them; a
// caller's setting that names another place (another installation's, as an `export` of its
// values leaves them) is not taken, and the run refuses.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cvd::packaging {

inline constexpr const char* kSettingsRecord = "environment";
// The boot unit's folder where CVD_UNIT_DIR names none.
inline constexpr const char* kSystemUnitFolder = "/etc/systemd/system";

struct RecordedSettings {
  std::map<std::string, std::string> recorded;  // the settings the record names, by name
  std::vector<std::string> others;  // "NAME is X; this installation's is Y", one a setting
                                    // of the caller's that names another place
};

// The settings of `record` (none for a missing record), with each setting of this process's
// environment that names another place than the recorded one, or than the default for one the
// record does not name. The same place written another way, or reached through a link, is the
// same setting.
RecordedSettings ReadSettings(const std::filesystem::path& record);

// Whether two paths name the same file or folder (the same path written another way, or a link
// to it).
bool SamePlace(const std::filesystem::path& one, const std::filesystem::path& other);

}  // namespace cvd::packaging
