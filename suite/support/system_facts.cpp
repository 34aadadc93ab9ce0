/*
 * Reads facts about this computer from system files and calls and puts them into the report's
 * wording. The SystemFacts methods take their paths from sources_, and two of them also store
 * their result in the ReportFields they are given. Facts that cannot be read become " - ", 0 or an
 * empty text instead of an error. The free functions below format sizes and versions;
 * getDriverFileVersion follows an INI section to a driver library and asks for that library's
 * version.
 */
#include "suite/support/system_facts.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "db/setup/setup.h"
#include "platform/fileversion/file_version.h"
#include "platform/fileversion/package_version.h"
#include "platform/netbrowse/ini_text.h"
#include "platform/text/buffer_text.h"

namespace cvd::support {
namespace {

// A file that cannot be opened gives an empty string, which callers treat as no data. Streaming to
// the end also suits /proc files, whose stated size is 0.
std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of one KEY=value line of os-release, quotes removed.
std::string OsReleaseValue(const std::string& text, std::string_view key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The length test guards the index after it, and the '=' must follow at once, so a longer key
    // that merely starts with this one does not match.
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
        line[key.size()] != '=')
      continue;
    std::string value = line.substr(key.size() + 1);
    // Quotes go only as a matching pair; the size test keeps a value that is a single quote
    // character from being cut.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "";
}

}  // namespace

std::string SystemFacts::getOSVersionName(ReportFields& report) const {
  std::string text = ReadWhole(sources_.osRelease);
  // The fallback is used when the first file is missing or empty, not when it merely lacks a
  // PRETTY_NAME.
  if (text.empty()) text = ReadWhole("/usr/lib/os-release");
  std::string name = OsReleaseValue(text, "PRETTY_NAME");
  utsname system{};
  std::string release = uname(&system) == 0 ? StripAtNul(system.release) : "";
  report.gServicePack = release.empty() ? " - " : release;
  return name.empty() ? " - " : name;
}

std::uint64_t SystemFacts::freeDiskBytes() const {
  std::filesystem::path disk = sources_.disk.empty() ? "." : sources_.disk;
  struct statvfs fs {};
  if (statvfs(disk.c_str(), &fs) != 0) return 0;
  // Blocks are counted in units of f_frsize. The cast comes first so that the product is computed
  // in 64 bits.
  return static_cast<std::uint64_t>(fs.f_bfree) * fs.f_frsize;
}

std::uint64_t SystemFacts::totalRamBytes() const {
  std::istringstream lines(ReadWhole(sources_.meminfo));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("MemTotal:", 0) != 0) continue;
    // "MemTotal:" is 9 characters long, so the number and its unit start after it.
    std::istringstream fields(line.substr(9));
    std::uint64_t kilobytes = 0;
    std::string unit;
    if (!(fields >> kilobytes)) return 0;
    fields >> unit;
    // The kernel's kB means 1024 bytes: "MemTotal: 16384 kB" gives 16777216.
    return unit == "kB" ? kilobytes * 1024 : kilobytes;
  }
  return 0;
}

std::string SystemFacts::getFreeDiskSpace(ReportFields& report) const {
  report.gFreeDiskSpace = MegabytesText(freeDiskBytes());
  return report.gFreeDiskSpace;
}

std::string SystemFacts::getTotalRam() const { return MegabytesText(totalRamBytes()); }

std::string SystemFacts::getODBCVersionInfo() const {
  std::filesystem::path folder = sources_.odbcFolder;
  if (folder.empty()) {
    const char* sysini = std::getenv("ODBCSYSINI");
    // A variable that is set but empty counts as unset.
    folder = sysini != nullptr && *sysini != '\0' ? sysini : "/etc";
  }
  std::filesystem::path ini = folder / "odbcinst.ini";
  std::error_code error;
  if (!std::filesystem::is_regular_file(ini, error)) return " - ";
  // If no version is found, the text is the prefix alone; " - " is kept for a missing INI file.
  return kOdbcVersionPrefix + getDriverFileVersion(kOdbcDriverSection, ini, sources_.dpkgFolder);
}

std::string MegabytesText(std::uint64_t bytes) {
  // 8589934592 bytes divided by 1043321 is about 8233.26, which gives "8233 MB".
  auto megabytes = static_cast<std::uint64_t>(
      std::llround(static_cast<long double>(bytes) / static_cast<long double>(kReportMegabyte)));
  return std::to_string(megabytes) + " MB";
}

std::string versionPairText(std::uint32_t word) {
  // The high 16 bits come first: 0x00030033 gives "3.51".
  return std::to_string(word >> 16) + "." + std::to_string(word & 0xFFFF);
}

std::string getFileVersionText(const std::filesystem::path& file) {
  fileversion::FileVersion version =
      fileversion::ReadFileVersion(file).value_or(fileversion::FileVersion{});
  return versionPairText(version.mostSignificant) + "." + versionPairText(version.leastSignificant);
}

std::string getFileVersionPadded(const std::filesystem::path& file) {
  auto version = fileversion::ReadFileVersion(file);
  if (!version) return "";
  // Pads to at least two digits and never cuts: 0 becomes "00", 6019 stays "6019".
  auto two = [](std::uint32_t part) {
    std::string digits = std::to_string(part);
    return digits.size() < 2 ? "0" + digits : digits;
  };
  std::string text = std::to_string(version->mostSignificant >> 16) + "." +
                     two(version->mostSignificant & 0xFFFF) + ".";
  if (version->leastSignificant == 0) return text + "0000";
  return text + two(version->leastSignificant >> 16) + "." +
         two(version->leastSignificant & 0xFFFF);
}

std::string getDriverFileVersion(std::string_view section, const std::filesystem::path& ini,
                                 const std::filesystem::path& dpkgFolder) {
  std::string current;
  for (const auto& line : netbrowse::ReadIniLines(ReadWhole(ini), false)) {
    if (line.isSection) {
      // Remembers the section that the following lines belong to.
      current = line.section;
      continue;
    }
    // The first usable Driver line in the section decides the result; later ones are not read.
    if (line.malformed || current != section || line.key != "Driver" || line.value.empty())
      continue;
    // As written, file names on this system keep their case; a bare name ("libsqlite3odbc.so",
    // as Debian registers its drivers) is found where the driver manager loads it from.
    std::filesystem::path library = db::setup::ResolveDriverLibrary(line.value);
    if (library.empty()) return "";
    // The version from the file name or package wins; the library's own version note is read only
    // when neither gives one.
    if (auto version = fileversion::SystemFileVersion(library, dpkgFolder)) return *version;
    return getFileVersionPadded(library);
  }
  return "";
}

}  // namespace cvd::support
