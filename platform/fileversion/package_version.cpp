/*
 * Looks for a version in two places: the file's own name and dpkg's database. SystemFileVersion
 * tries the name its links lead to, then the name given, and only then PackageVersion. That search
 * goes from the path to the .list file that holds it, from the list's name to a paragraph of the
 * status file, and from that paragraph's version to its upstream part. Nothing is cached, so each
 * search reads the database again.
 */
#include "platform/fileversion/package_version.h"

#include <fstream>
#include <regex>
#include <set>
#include <string_view>

namespace cvd::fileversion {

namespace fs = std::filesystem;

std::optional<std::string> VersionInFileName(const fs::path& file) {
  // "name-1.2.so" (libtool's release form) or "name.so.1.2" (the real name behind a soname).
  static const std::regex kRelease(R"(^.+-([0-9]+(\.[0-9]+)+)\.so$)");
  static const std::regex kSoVersion(R"(^.+\.so\.([0-9]+(\.[0-9]+)+)$)");
  const std::string name = file.filename().string();
  std::smatch match;
  if (std::regex_match(name, match, kRelease) || std::regex_match(name, match, kSoVersion))
    return match[1].str();
  return std::nullopt;
}

namespace {

// "epoch:upstream-revision" -> "upstream".
std::string UpstreamVersion(std::string version) {
  std::size_t colon = version.find(':');
  // A prefix is an epoch only when all before the first colon is digits. In "1:13.02.0000-2+b1"
  // the first non-digit is the colon at index 1, so "13.02.0000-2+b1" stays.
  if (colon != std::string::npos && version.find_first_not_of("0123456789") == colon && colon > 0)
    version.erase(0, colon + 1);
  // An upstream version may hold hyphens itself, so only the last one starts the revision; "3.4"
  // has none and stays whole.
  std::size_t dash = version.rfind('-');
  if (dash != std::string::npos && dash > 0) version.erase(dash);
  return version;
}

// The installed version of a package ("name" or "name:arch") from dpkg's status file.
std::optional<std::string> InstalledVersion(const fs::path& status, std::string_view package) {
  std::string name(package), arch;
  if (std::size_t colon = name.find(':'); colon != std::string::npos) {
    arch = name.substr(colon + 1);
    name.erase(colon);
  }
  std::ifstream in(status);
  std::string line, paragraphName, paragraphArch, paragraphVersion, paragraphStatus;
  auto matches = [&] {
    // The space in " installed" keeps out states such as "not-installed".
    return paragraphName == name && (arch.empty() || paragraphArch == arch) &&
           paragraphStatus.ends_with(" installed") && !paragraphVersion.empty();
  };
  while (std::getline(in, line)) {
    if (line.empty()) {
      if (matches()) return paragraphVersion;
      // Without this, a field absent from the next paragraph would keep the value of the previous
      // one.
      paragraphName.clear();
      paragraphArch.clear();
      paragraphVersion.clear();
      paragraphStatus.clear();
      continue;
    }
    auto field = [&](std::string_view key, std::string& out) {
      if (line.size() > key.size() && line.compare(0, key.size(), key) == 0)
        out = line.substr(key.size());
    };
    field("Package: ", paragraphName);
    field("Architecture: ", paragraphArch);
    field("Version: ", paragraphVersion);
    field("Status: ", paragraphStatus);
  }
  // The last paragraph may end with the file instead of an empty line.
  if (matches()) return paragraphVersion;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PackageVersion(const fs::path& file, const fs::path& dpkgFolder) {
  std::set<std::string> names{file.string()};
  std::error_code error;
  fs::path real = fs::canonical(file, error);
  if (!error) names.insert(real.string());
  for (const auto& entry : fs::directory_iterator(dpkgFolder / "info", error)) {
    if (entry.path().extension() != ".list") continue;
    std::ifstream list(entry.path());
    for (std::string line; std::getline(list, line);) {
      if (!names.contains(line)) continue;
      // The stem keeps the architecture: "odbc-postgresql:amd64.list" gives
      // "odbc-postgresql:amd64".
      auto version = InstalledVersion(dpkgFolder / "status", entry.path().stem().string());
      if (version) return UpstreamVersion(*version);
      // This package is settled, but another package's list may still name the file.
      break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> SystemFileVersion(const fs::path& file, const fs::path& dpkgFolder) {
  std::error_code error;
  fs::path real = fs::canonical(file, error);
  if (!error)
    if (auto version = VersionInFileName(real)) return version;
  if (auto version = VersionInFileName(file)) return version;
  return PackageVersion(file, dpkgFolder);
}

}  // namespace cvd::fileversion
