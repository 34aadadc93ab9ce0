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
//   install-check names PREFIX STATE SOURCE SCOPE
//                                       exit 1 with a line "PATH: whose it is" for each of the
//                                       files on standard input (NUL after each) and for the
//                                       data source SOURCE in each odbc.ini unixODBC consults
//                                       for this account that another installation or program
//                                       holds (installed_names.h); SCOPE is the install's,
//                                       system or user
//   install-check walk GROUP OWNER STATE STATE_GROUP FOLDER...
//                                       exit 1 with "FOLDER why" for the first folder on the
//                                       way to a FOLDER that another account than root, an
//                                       administrator (a member of GROUP) or OWNER (the
//                                       checkout's, or "") may change; STATE may have GROUP or
//                                       STATE_GROUP, the group an earlier install gave it, or ""
//                                       (root_folders.h); each FOLDER is the install's own
//                                       path of it, resolved once: one that leads elsewhere
//                                       now (a link made or changed on its way) fails too
#include <grp.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "packaging/uninstall/installed_files.h"
#include "packaging/uninstall/installed_names.h"
#include "packaging/uninstall/installed_settings.h"
#include "packaging/uninstall/prefix_entries.h"
#include "packaging/uninstall/root_folders.h"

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
  const std::string scope = argc > 5 ? argv[5] : "";
  if (command == "names" && argc == 6 && (scope == "system" || scope == "user")) {
    std::vector<std::filesystem::path> files;
    for (std::string file; std::getline(std::cin, file, '\0');) files.emplace_back(file);
    const auto others =
        cvd::packaging::OthersNames({argv[2], argv[3]}, files, argv[4], scope == "user");
    for (const auto& other : others) std::printf("%s\n", other.c_str());
    return others.empty() ? 0 : 1;
  }
  if (command == "walk" && argc >= 7) {
    const group* administrators = getgrnam(argv[2]);
    if (administrators == nullptr) {
      std::fprintf(stderr, "install-check: there is no group %s\n", argv[2]);
      return 2;
    }
    cvd::packaging::RootFolderRules rules{administrators->gr_gid, std::nullopt, argv[4],
                                          administrators->gr_gid};
    if (const group* earlier = getgrnam(argv[5])) rules.stateGroup = earlier->gr_gid;
    if (*argv[3] != '\0') {
      // An account's number, as stat prints it; anything else names no owner.
      const std::string_view owner = argv[3];
      uid_t uid = 0;
      const auto [end, fault] = std::from_chars(owner.data(), owner.data() + owner.size(), uid);
      if (fault != std::errc() || end != owner.data() + owner.size() || uid == uid_t(-1)) {
        std::fprintf(stderr, "install-check: the owner %s is no account's number\n", argv[3]);
        return 2;
      }
      rules.checkout = uid;
    }
    try {
      for (int folder = 6; folder < argc; ++folder) {
        std::filesystem::path resolved;
        std::string why = cvd::packaging::RootFolderFault(argv[folder], rules, &resolved);
        std::filesystem::path given = std::filesystem::path(argv[folder]).lexically_normal();
        if (!given.has_filename() && given.has_relative_path()) given = given.parent_path();
        if (why.empty() && resolved != given)
          why = given.string() + " leads to " + resolved.string() +
                " now: a link on its way was made or changed since the install resolved it";
        if (why.empty()) continue;
        std::printf("%s\n", why.c_str());
        return 1;
      }
    } catch (const std::system_error& error) {
      std::fprintf(stderr, "install-check: %s\n", error.what());
      return 2;
    }
    return 0;
  }
  std::fprintf(stderr,
               "Usage: install-check settings PREFIX\n"
               "       install-check folders STATE PREFIX\n"
               "       install-check held PREFIX STATE\n"
               "       install-check names PREFIX STATE SOURCE system|user\n"
               "       install-check walk GROUP OWNER STATE STATE_GROUP FOLDER...\n");
  return 2;
}
