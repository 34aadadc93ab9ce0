#include "packaging/uninstall/prefix_entries.h"

#include <unistd.h>

#include <set>

#include "libs/insthooks/program_folder_files.h"
#include "platform/nofollow/folder.h"

namespace cvd::packaging {

namespace fs = std::filesystem;

namespace {

// The folder the suite's programs write their files in.
constexpr const char* kProgramFolder = "bin";

// A folder no other account can fill: this user's, written by no group and no other account.
bool OwnFolder(const struct stat& info) {
  return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Adds to `named` what `folder` (at `relative` in the prefix) holds that is not the suite's;
// the number of entries in it that are no folder (the state folder counts as one).
std::size_t Walk(const nofollow::Folder& folder, const fs::path& path, const fs::path& relative,
                 const fs::path& state, std::set<std::string>& named) {
  auto name = [&](const fs::path& entry) {
    auto step = entry.begin();
    fs::path shown = *step++;
    if (step != entry.end()) shown /= *step;
    named.insert(shown.string());
  };
  std::size_t held = 0;
  for (const auto& entry : folder.names()) {
    auto info = folder.statusOf(entry);
    if (!info) continue;
    if ((path / entry).lexically_normal() == state) {
      ++held;
      continue;
    }
    if (S_ISDIR(info->st_mode)) {
      const auto inner = folder.open(entry);
      const std::size_t below =
          inner.valid() ? Walk(inner, path / entry, relative / entry, state, named) : 1;
      if (!inner.valid() || (below == 0 && !OwnFolder(*info))) name(relative / entry);
      held += below;
      continue;
    }
    ++held;
    const bool suites = relative == kProgramFolder && S_ISREG(info->st_mode) &&
                        insthooks::FindProgramFolderFile(entry) != nullptr;
    if (!suites) name(relative / entry);
  }
  return held;
}

}  // namespace

std::vector<std::string> NotTheSuites(const fs::path& prefix, const fs::path& state) {
  std::set<std::string> named;
  if (auto folder = nofollow::Folder::Open(prefix); folder.valid())
    Walk(folder, prefix.lexically_normal(), {}, state.lexically_normal(), named);
  return {named.begin(), named.end()};
}

}  // namespace cvd::packaging
