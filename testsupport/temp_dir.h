// A private folder for one test case, removed with everything in it when the case ends.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace cvd::testing {

// Who reaches a case's folder: this account alone, or also the programs the case runs as another
// account (nobody, postgres), which pass through every folder above it.
enum class Reach { ThisAccount, OtherAccounts };

// The folder a case's folder goes in: the temporary folder (TMPDIR), or, for other accounts,
// /tmp where they cannot pass through the temporary folder or one above it (the caller's own
// 0700 folder, as pam_tmpdir sets TMPDIR).
inline std::filesystem::path TempParent(Reach reach) {
  const auto folder = std::filesystem::absolute(std::filesystem::temp_directory_path());
  if (reach == Reach::ThisAccount) return folder;
  for (auto up = folder.lexically_normal();; up = up.parent_path()) {
    struct stat info {};
    if (stat(up.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return P_tmpdir;
    if (up == up.parent_path()) return folder;
  }
}

class TempDir {
 public:
  explicit TempDir(Reach reach = Reach::ThisAccount) {
    std::string pattern = (TempParent(reach) / "cvd-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object and restores the old value after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old, had_ = true;
    setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// Makes a folder the process's current folder for the life of the object, and goes back after.
class ScopedCurrentPath {
 public:
  explicit ScopedCurrentPath(const std::filesystem::path& folder)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentPath() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedCurrentPath(const ScopedCurrentPath&) = delete;
  ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace cvd::testing
