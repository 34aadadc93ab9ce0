/*
 * Undoes an install's changes to odbc.ini files, working from a tab-separated record.
 * RestoreOdbcFiles first takes out the recorded data sources, then puts saved copies back, and
 * last deletes the files the install made. The order matters: the comparisons and the emptiness
 * test look at the entries that remain once the data sources are gone.
 */
#include "packaging/uninstall/installed_odbc.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "db/setup/setup.h"
#include "platform/netbrowse/ini_text.h"

namespace cvd::packaging {

namespace fs = std::filesystem;

// A line "source", tab, "/home/a/odbc.ini", tab, "cvddb" gives the pair of file and name. "made"
// takes exactly one field, the other kinds two that are not empty; a line of another shape or kind
// is passed over.
void ReadOdbcRecord(const fs::path& record, InstalledOdbc& into) {
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    std::size_t first = line.find('\t');
    if (first == std::string::npos) continue;
    std::string kind = line.substr(0, first);
    std::string rest = line.substr(first + 1);
    std::size_t second = rest.find('\t');
    if (kind == "made" && second == std::string::npos && !rest.empty()) {
      into.made.emplace_back(rest);
    } else if (second != std::string::npos && second > 0 && second + 1 < rest.size()) {
      if (kind == "copy") into.copies.emplace_back(rest.substr(0, second), rest.substr(second + 1));
      if (kind == "source")
        into.userSources.emplace_back(rest.substr(0, second), rest.substr(second + 1));
    }
  }
}

namespace {

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The entries of an odbc.ini as the ODBC installer reads them: section, key and value with the
// blanks around them dropped, comments and sections without entries left out.
using Entries = std::map<std::string, std::map<std::string, std::string>>;

Entries ReadEntries(const fs::path& file) {
  Entries entries;
  std::string section;
  for (const netbrowse::IniLine& line : netbrowse::ReadIniLines(Bytes(file), false)) {
    if (line.isSection) {
      section = line.section;
    } else if (!line.malformed) {
      // A section enters the map only with its first key, and a repeated key keeps its last value.
      // Being maps, two files compare equal whatever the order of their sections and keys.
      entries[section][line.key] = line.value;
    }
  }
  return entries;
}

// The user's odbc.ini of this process is FILE: unixODBC writes ODBCINI, else the home folder's.
void RemoveUserSource(const fs::path& file, const std::string& name) {
  std::error_code ignored;
  if (!fs::is_regular_file(file, ignored)) return;  // unixODBC would make it
  const char* previous = std::getenv("ODBCINI");
  // Copied because setenv may invalidate the pointer getenv returned. The environment belongs to
  // the whole process, so no other thread should use it meanwhile.
  std::string kept = previous != nullptr ? previous : "";
  setenv("ODBCINI", file.c_str(), 1);
  db::setup::UnregisterDataSource(name, db::setup::Scope::User);
  // An unset ODBCINI is unset again rather than left as an empty string.
  if (previous != nullptr)
    setenv("ODBCINI", kept.c_str(), 1);
  else
    unsetenv("ODBCINI");
}

}  // namespace

void RestoreOdbcFiles(const InstalledOdbc& installed) {
  for (const auto& [file, name] : installed.userSources) RemoveUserSource(file, name);
  std::error_code ignored;
  for (const auto& [file, copy] : installed.copies) {
    if (!fs::is_regular_file(file, ignored) || !fs::is_regular_file(copy, ignored)) continue;
    std::string was = Bytes(copy);
    // The copy goes back only where the entries match and the bytes differ, as in spacing or
    // comments. If another program has since added a section, the entries differ and the file
    // stays as it is.
    if (Bytes(file) == was || ReadEntries(file) != ReadEntries(copy)) continue;
    // Written in place: the file keeps its owner and mode.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << was;
  }
  for (const auto& file : installed.made) {
    // A file holding only comments or bare section headings counts as empty and is removed.
    if (fs::is_regular_file(file, ignored) && ReadEntries(file).empty()) fs::remove(file, ignored);
  }
}

// Meant for asking before the restore, while the recorded sources are still in place. It compares
// bytes and not entries, so it can name a file that RestoreOdbcFiles then leaves alone.
std::vector<fs::path> OdbcFilesToChange(const InstalledOdbc& installed) {
  std::error_code ignored;
  std::vector<fs::path> files;
  for (const auto& [file, name] : installed.userSources)
    if (fs::is_regular_file(file, ignored)) files.push_back(file);
  for (const auto& [file, copy] : installed.copies)
    if (fs::is_regular_file(file, ignored) && Bytes(file) != Bytes(copy)) files.push_back(file);
  for (const auto& file : installed.made)
    if (fs::is_regular_file(file, ignored)) files.push_back(file);
  return files;
}

}  // namespace cvd::packaging
