// What the small dialogs of the MIB compiler window show: the properties of one Details row,
// the about box's version line, and the Find dialog's options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/fileversion/file_version.h"

namespace cvd::oidscope {

// frmDetails for one row of the Details list (its text, then its sub-items).
struct DetailsContent {
  std::string caption;
  std::string name;
  std::string registrationLabel = "Registration", registration;
  std::string typeLabel = "Type", type;
  std::string accessLabel = "Access", access;
  bool variablesShown = false;  // txtVar in place of the access value
  std::string variables;
  bool statusShown = true;
  std::string status;
  bool descriptionShown = false;
  std::string description;
  bool operator==(const DetailsContent&) const = default;
};
DetailsContent DetailsFor(const std::vector<std::string>& row, bool trapsView);

// The splash's and the about box's version line: "Version " and the major, minor and revision
// numbers of a program's version note ("Version 2.0.2" for 2.0.0.2); 0.0.0 without a note.
std::string VersionLine(const std::optional<fileversion::FileVersion>& version);

// frmFind when it opens: which option buttons can be chosen and which is on.
struct FindOptions {
  bool modules = true, oid = true, id = true, traps = false;  // enabled
  int checked = 1;
  bool operator==(const FindOptions&) const = default;
};
FindOptions FindOptionsFor(bool trapsView, int option);

}  // namespace cvd::oidscope
