// What the set-up changed in the odbc.ini files, read back by the uninstall program: one entry
// a line, "made<TAB>FILE" for an odbc.ini that was not there before the set-up (unixODBC makes
// the user's on its first look), "copy<TAB>FILE<TAB>COPY" for one that was, COPY holding it as
// it was then, and "source<TAB>FILE<TAB>NAME" for the data source NAME that the set-up
// registered in the user's odbc.ini FILE.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cvd::packaging {

struct InstalledOdbc {
  std::vector<std::filesystem::path> made;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> copies;  // file, copy
  std::vector<std::pair<std::filesystem::path, std::string>> userSources;       // file, name
};

// Adds the entries of `record` (a missing record adds nothing); other lines are passed over.
void ReadOdbcRecord(const std::filesystem::path& record, InstalledOdbc& into);

// Once the suite's data source is gone: removes the data sources the set-up registered in the
// user's odbc.ini, then puts every odbc.ini that was there back as it was where it still reads
// as it did (the same entries, whatever the ODBC installer rewrote: layout, comments, an empty
// list of data sources), and removes one the set-up made where it holds no entry. A file whose
// entries changed otherwise since (another data source added) keeps them.
void RestoreOdbcFiles(const InstalledOdbc& installed);

// The odbc.ini files an uninstall may write or remove, as they are now: the user's files that
// hold a data source of the set-up, each file that is no longer as the set-up found it, and
// each the set-up made. A file that reads as it did (a system odbc.ini a user's own install
// never touched) is not among them.
std::vector<std::filesystem::path> OdbcFilesToChange(const InstalledOdbc& installed);

}  // namespace cvd::packaging
