/*
 * Turns a status number into its text through one table shared by compiles and saves, which differ
 * only in their text for 0.
 */
#include "mib/oidscope/scope_texts.h"

#include <array>

namespace cvd::oidscope {

namespace {

// The index is the status. Entry 0 is null because StatusText answers success before it reads the
// table.
constexpr std::array<const char*, 13> kStatusTexts = {
    nullptr,
    "General error",
    "Feature not supported",
    "No memory!",
    "Wrong file version",
    "Invalid file CRC",
    "File not accessible",
    "Writing to file failed",
    "Reading from file failed",
    "Imports not compiled",
    "MIB already compiled",
    "Duplicate Node",
    "Incomplete MIB",
};

std::string StatusText(int status, const char* success) {
  if (status == 0) return success;
  // With 13 entries, 12 is the last status looked up; 13 and -1 both stop here.
  if (status < 0 || status >= static_cast<int>(kStatusTexts.size())) return "Unknown Error";
  return kStatusTexts[status];
}

}  // namespace

std::string CompileStatusText(int status) { return StatusText(status, "Compilation successful"); }
std::string SaveStatusText(int status) { return StatusText(status, "Saved successfully"); }

}  // namespace cvd::oidscope
