// Files and folders of the build and source trees that tests use (the programs under test, the
// peers' scripts, fixtures), named by their path from the build folder and made absolute when
// the test runs. cvd_test_paths (cmake/CvdTesting.cmake) passes them so and includes this header
// in every source of the target: absolute paths in the compile commands would make the compiles
// of each clone of the tree differ from those of the last, and miss the compiler cache.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace cvd::testing {

// The build folder of the running program: the nearest folder above it that holds
// CMakeCache.txt.
inline const std::filesystem::path& BuildFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
      for (auto dir = program.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "CMakeCache.txt")) return dir;
        if (dir == dir.root_path()) break;
      }
    }
    std::fprintf(stderr, "no build folder (one holding CMakeCache.txt) above %s\n",
                 program.c_str());
    std::abort();
  }();
  return folder;
}

// The absolute path of `fromBuildFolder` (a path relative to the build folder), valid for the
// life of the program.
inline const char* TreePath(const char* fromBuildFolder) {
  static std::mutex mutex;
  static std::map<std::string, std::string> paths;
  std::lock_guard lock(mutex);
  auto [entry, added] = paths.try_emplace(fromBuildFolder);
  if (added) {
    std::string path = (BuildFolder() / fromBuildFolder).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    entry->second = std::move(path);
  }
  return entry->second.c_str();
}

}  // namespace cvd::testing
