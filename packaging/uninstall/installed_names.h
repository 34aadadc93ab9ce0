// Whose a name is that an install writes outside its prefix and its state folder: the data
// source cvddb in the odbc.ini files, the boot unit, the menu entries, their icons and the desktop
// entry. Each is free (nothing there yet), this installation's (its records name it, or it
// names this installation's own state folder or programs), or another's: another installation's
// where what it holds names that one's state folder or programs, else another program's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cvd::packaging {

// The installation in `prefix` with the state folder `state`.
struct Installed {
  std::filesystem::path prefix;
  std::filesystem::path state;
};

// The programs folder's prefix that a file of an installation names (a menu entry's or a unit's
// command line: "Exec=", "ExecStart=", ...), where it names one of an installation of the suite;
// else empty.
std::filesystem::path NamedInstallation(const std::filesystem::path& file);

// "PATH: whose it is" for each of `files` that is there and is not `installed`'s, and for the
// data source `source` in each odbc.ini that unixODBC consults for this account, as it reads
// them (db::setup::FindDataSource): the receiver, which runs as this account, reaches the one
// the install writes only where no other file holds another's first, and the install writes
// over none. Where `userScope` and ODBCINI names the user's file, only the programs given that
// setting (this installation's) read it: the system's file behind it is not looked at, since
// the entry there stays what every other program reaches. Empty when all of them are free or
// its own.
std::vector<std::string> OthersNames(const Installed& installed,
                                     const std::vector<std::filesystem::path>& files,
                                     const std::string& source, bool userScope);

}  // namespace cvd::packaging
