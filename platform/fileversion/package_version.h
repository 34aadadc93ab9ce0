// The version of a file that this build did not make (a system library, an ODBC driver), as
// the system records it: in the file's own name, as packagers name shared libraries, or in the
// package manager's database, by the Debian package that installed the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cvd::fileversion {

// The version a shared library's file name carries: "libsqlite3odbc-0.9998.so" gives
// "0.9998", "libfoo.so.2.3.1" gives "2.3.1". At least two numbers joined by dots; a bare
// major number ("libodbc.so.2") is no version. Nothing when the name has none.
std::optional<std::string> VersionInFileName(const std::filesystem::path& file);

// The upstream version of the Debian package whose file list holds `file` (as given, or with
// its links resolved), from dpkg's database in `dpkgFolder`: "1:13.02.0000-2+b1" gives
// "13.02.0000". Nothing when no installed package lists the file.
std::optional<std::string> PackageVersion(
    const std::filesystem::path& file, const std::filesystem::path& dpkgFolder = "/var/lib/dpkg");

// A file's version as the system records it: VersionInFileName of the file its links lead
// to, else of the name given, else PackageVersion; nothing when neither knows one.
std::optional<std::string> SystemFileVersion(
    const std::filesystem::path& file, const std::filesystem::path& dpkgFolder = "/var/lib/dpkg");

}  // namespace cvd::fileversion
