// install-check: what scripts/install checks, from the build, before it writes anything, with
// the rules the uninstall program applies to the same records (installed_settings.h,
// installed_files.h), so that an install never takes what its uninstall would refuse.
//
//   install-check settings PREFIX       the settings the installation in PREFIX recorded, as
//                                       NAME=value lines; exit 1 with a line "NAME is X; this
//                                       installation's is Y" for each setting of the
//                                       environment that names another place
//   install-check folders STATE PREFIX  exit 1 with why when the record of the folders the
//                                       installs made in STATE (its text on standard input)
//                                       names a folder of another installation than PREFIX's
//   install-check held PREFIX STATE     exit 1 with what PREFIX holds that is not the suite's
//                                       (the first five, joined by ", ") when it holds any
//                                       (prefix_entries.h); STATE is the state folder
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "packaging/uninstall/installed_files.h"
#include "packaging/uninstall/installed_settings.h"
#include "packaging/uninstall/prefix_entries.h"

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "settings" && argc == 3) {
    auto settings = cvd::packaging::ReadSettings(std::filesystem::path(argv[2]) / "share" /
                                                 "halcyra" / cvd::packaging::kSettingsRecord);
    for (const auto& other : settings.others) std::printf("%s\n", other.c_str());
    if (!settings.others.empty()) return 1;
    for (const auto& [name, value] : settings.recorded)
      std::printf("%s=%s\n", name.c_str(), value.c_str());
    return 0;
  }
  if (command == "folders" && argc == 4) {
    std::string record{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    cvd::packaging::InstalledFiles made;
    std::string why = cvd::packaging::ReadMadeFolders(record, argv[2], argv[3], made);
    if (why.empty()) return 0;
    std::printf("%s\n", why.c_str());
    return 1;
  }
  if (command == "held" && argc == 4) {
    const auto named = cvd::packaging::NotTheSuites(argv[2], argv[3]);
    if (named.empty()) return 0;
    std::string shown;
    for (std::size_t at = 0; at < named.size() && at < 5; ++at)
      shown += (at ? ", " : "") + named[at];
    if (named.size() > 5) shown += ", ...";
    std::printf("%s\n", shown.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "Usage: install-check settings PREFIX\n"
               "       install-check folders STATE PREFIX\n"
               "       install-check held PREFIX STATE\n");
  return 2;
}
