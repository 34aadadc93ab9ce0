// What the support centre reports about this computer: the operating system, the kernel
// release (where Windows named its service pack), physical memory, the free space of the
// current disk, the ODBC driver's version, the computer's name, and the versions that
// programs and libraries state. Memory and disk sizes are 64-bit counts throughout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "suite/support/report_fields.h"

namespace cvd::support {

// Where the facts are read from; tests point them at files of their own.
struct FactSources {
  std::filesystem::path osRelease = "/etc/os-release";
  std::filesystem::path meminfo = "/proc/meminfo";
  // The disk whose free space is reported; empty: the current folder's.
  std::filesystem::path disk;
  // The folder of odbcinst.ini; empty: ODBCSYSINI, else /etc.
  std::filesystem::path odbcFolder;
  // dpkg's database, which knows the version of a driver whose file name does not.
  std::filesystem::path dpkgFolder = "/var/lib/dpkg";
};

// The ODBC driver whose version the report names: the event database's own.
inline constexpr const char* kOdbcDriverSection = "SQLite3";
inline constexpr const char* kOdbcVersionPrefix = "SQLite3 ODBC Driver version ";
// Sizes are given in the report's own megabytes of 1043321 bytes, as every earlier report.
inline constexpr std::uint64_t kReportMegabyte = 1043321;

class SystemFacts {
 public:
  explicit SystemFacts(FactSources sources = {}) : sources_(std::move(sources)) {}

  // The system's name (PRETTY_NAME of os-release, " - " when there is none); sets
  // gServicePack to the kernel release, " - " when it cannot be read.
  std::string getOSVersionName(ReportFields& report) const;
  std::string getOSTypeInfo(ReportFields& report) const { return getOSVersionName(report); }
  // Free bytes of the disk as "<n> MB"; also kept in gFreeDiskSpace.
  std::string getFreeDiskSpace(ReportFields& report) const;
  std::string getTotalRam() const;
  // "SQLite3 ODBC Driver version <version>", or " - " without an odbcinst.ini.
  std::string getODBCVersionInfo() const;

  // The counts behind the texts; 0 when they cannot be read.
  std::uint64_t freeDiskBytes() const;
  std::uint64_t totalRamBytes() const;

 private:
  FactSources sources_;
};

// "<n> MB": the count divided by kReportMegabyte, rounded to the nearest whole number.
std::string MegabytesText(std::uint64_t bytes);

// Versions as programs and libraries state them (platform/fileversion).
// "major.minor.build.revision"; 0.0.0.0 for a file without a version.
std::string getFileVersionText(const std::filesystem::path& file);
// One version word as "high.low".
std::string versionPairText(std::uint32_t word);
// Two-digit parts ("4.00.6019.00", "3.51.0000"); empty for a file without a version.
std::string getFileVersionPadded(const std::filesystem::path& file);
// The version of the driver library named by "Driver" in `section` of the INI file, the library
// found as the driver manager finds it: the version its file name or its Debian package
// gives, else its version note (getFileVersionPadded); empty when the section names none or
// the library is not there.
std::string getDriverFileVersion(std::string_view section, const std::filesystem::path& ini,
                                 const std::filesystem::path& dpkgFolder = "/var/lib/dpkg");

}  // namespace cvd::support
