/*
 * Works out the texts and flags the dialogs show from plain values, without touching a window or
 * keeping state. The trap view reads a row's cells differently from the node view.
 */
#include "mib/oidscope/dialogs_logic.h"

namespace cvd::oidscope {

DetailsContent DetailsFor(const std::vector<std::string>& row, bool trapsView) {
  // A row shorter than expected yields empty texts instead of a read past its end.
  auto cell = [&](std::size_t i) { return i < row.size() ? row[i] : std::string(); };
  DetailsContent content;
  content.name = cell(0);
  content.description = cell(trapsView ? 4 : 5);
  content.descriptionShown = !content.description.empty();
  if (trapsView) {
    content.caption = "Details of trap: " + cell(0);
    content.registrationLabel = "Enterprise Name";
    content.registration = cell(1);
    content.typeLabel = "Enterprise Oid";
    content.type = cell(2);
    content.accessLabel = "Variables";
    content.variablesShown = true;
    content.variables = cell(3);
    content.statusShown = false;
    return content;
  }
  // The labels and flags not set here keep the defaults of DetailsContent.
  content.caption = "Details of node: " + cell(0);
  content.registration = cell(1);
  content.type = cell(2);
  content.access = cell(3);
  content.status = cell(4);
  return content;
}

std::string VersionLine(const std::optional<fileversion::FileVersion>& version) {
  const fileversion::FileVersion v = version.value_or(fileversion::FileVersion{});
  return "Version " + std::to_string(v.mostSignificant >> 16) + "." +
         std::to_string(v.mostSignificant & 0xFFFF) + "." +
         std::to_string(v.leastSignificant & 0xFFFF);
}

FindOptions FindOptionsFor(bool trapsView, int option) {
  if (trapsView) return {false, false, false, true, 4};
  // A value outside 1 to 3, such as 4 from the trap view, falls back to 1.
  return {true, true, true, false, option >= 1 && option <= 3 ? option : 1};
}

}  // namespace cvd::oidscope
