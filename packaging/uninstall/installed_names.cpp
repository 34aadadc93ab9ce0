#include "packaging/uninstall/installed_names.h"

#include <fstream>
#include <set>

#include "db/setup/setup.h"
#include "packaging/uninstall/installed_files.h"
#include "packaging/uninstall/installed_odbc.h"
#include "packaging/uninstall/installed_settings.h"

namespace cvd::packaging {

namespace fs = std::filesystem;

namespace {

// The words of a command line as both formats write them: a word in double quotes with "\"
// escapes, or up to the next blank; "%%" is "%".
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
      continue;
    }
    std::string word;
    if (line[at] == '"') {
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        word += line[at];
      }
      ++at;
    } else {
      for (; at < line.size() && line[at] != ' ' && line[at] != '\t'; ++at) word += line[at];
    }
    for (std::size_t percent = word.find("%%"); percent != std::string::npos;
         percent = word.find("%%", percent + 1))
      word.erase(percent, 1);
    words.push_back(word);
  }
  return words;
}

}  // namespace

namespace {

// The prefixes whose programs folder ("P/bin/program") a file's command lines name, whether or
// not an installation is there now; and its icon (Icon=), where it has one.
struct Names {
  std::vector<fs::path> prefixes;
  std::string icon;
};

Names NamedPrograms(const fs::path& file) {
  Names names;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Icon=")) names.icon = line.substr(5);
    const std::size_t equals = line.find('=');
    if (!line.starts_with("Exec") || equals == std::string::npos) continue;
    // A unit's command may begin with its prefixes ("-" and the like).
    const std::size_t command = line.find_first_not_of("-@+!:", equals + 1);
    if (command == std::string::npos) continue;
    for (const std::string& word : Words(line.substr(command))) {
      const fs::path program = fs::path(word).lexically_normal();
      if (!program.is_absolute() || program.parent_path().filename() != "bin") continue;
      names.prefixes.push_back(program.parent_path().parent_path());
    }
  }
  return names;
}

bool HoldsAnInstallation(const fs::path& prefix) {
  std::error_code ignored;
  return fs::is_directory(prefix / "share" / "halcyra", ignored);
}

// The first of `names`' prefixes that holds an installation, else empty.
fs::path Installation(const Names& names) {
  for (const auto& prefix : names.prefixes)
    if (HoldsAnInstallation(prefix)) return prefix;
  return {};
}

}  // namespace

fs::path NamedInstallation(const fs::path& file) { return Installation(NamedPrograms(file)); }

std::vector<std::string> OthersNames(const Installed& installed, const std::vector<fs::path>& files,
                                     const std::string& source, bool userScope) {
  const fs::path data = installed.prefix / "share" / "halcyra";
  InstalledFiles recorded;
  for (const char* record : {"install-manifest.txt", "setup-manifest.txt"})
    ReadRecord(data / record, recorded);
  std::set<fs::path> ours;
  for (const auto& file : recorded.files) ours.insert(file.lexically_normal());

  std::vector<std::string> others;
  std::error_code ignored;
  // What an installation in this very prefix left when its folder was removed without its
  // uninstall: entries that name its programs, and the icons they name.
  const std::string left = ": left by the installation that was in " + installed.prefix.string() +
                           " (its folder was removed without its uninstall)";
  std::vector<fs::path> unnamed;
  std::set<std::string> leftIcons;
  for (const auto& file : files) {
    if (!fs::exists(fs::symlink_status(file, ignored)) || ours.contains(file.lexically_normal()))
      continue;
    const Names named = NamedPrograms(file);
    const fs::path holder = Installation(named);
    if (holder.empty()) {
      bool namesThisPrefix = false;
      for (const auto& prefix : named.prefixes)
        namesThisPrefix |= SamePlace(prefix, installed.prefix);
      if (namesThisPrefix && !HoldsAnInstallation(installed.prefix)) {
        others.push_back(file.string() + left);
        if (!named.icon.empty()) leftIcons.insert(named.icon);
      } else {
        unnamed.push_back(file);
      }
    } else if (!SamePlace(holder, installed.prefix)) {
      others.push_back(file.string() + ": the installation's in " + holder.string());
    }
  }
  for (const auto& file : unnamed)
    others.push_back(file.string() +
                     (file.extension() == ".png" && leftIcons.contains(file.stem().string())
                          ? left
                          : ": not this installation's"));

  InstalledOdbc odbc;
  ReadOdbcRecord(data / "setup-odbc.txt", odbc);
  const char* userFile = std::getenv("ODBCINI");
  const bool ownFileOnly = userScope && userFile != nullptr && *userFile != '\0';
  for (const auto& found : db::setup::FindDataSource(source)) {
    if (found.section.empty() || (ownFileOnly && found.scope == db::setup::Scope::System))
      continue;
    const std::string entry = "the data source " + source + " in " + found.file.string();
    if (found.section != source) {
      // unixODBC reads and writes it for the name: another program named it so.
      others.push_back(entry + ": another program's, as [" + found.section +
                       "] (unixODBC ignores the case of names)");
      continue;
    }
    if (fs::path(found.database).is_absolute()) {
      // A SQLite file: the installation whose state folder holds it.
      const fs::path folder = fs::path(found.database).parent_path();
      if (!SamePlace(folder, installed.state))
        others.push_back(entry + ": the installation's whose state folder is " + folder.string() +
                         " (its Database is " + found.database + ")");
      continue;
    }
    // A server's database names no folder: it is this installation's where its records name
    // the file it wrote the entry into.
    bool recordedFile = false;
    for (const auto& file : odbc.made) recordedFile |= SamePlace(file, found.file);
    for (const auto& [file, copy] : odbc.copies) recordedFile |= SamePlace(file, found.file);
    for (const auto& [file, name] : odbc.userSources) recordedFile |= SamePlace(file, found.file);
    if (!recordedFile)
      others.push_back(entry + ": not this installation's (its Database is " + found.database +
                       ")");
  }
  return others;
}

}  // namespace cvd::packaging
