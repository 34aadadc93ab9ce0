#include "platform/nofollow/records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/nofollow/folder.h"

namespace cvd::nofollow {

namespace {

// A record is small; a larger file is no record of the install's.
constexpr std::size_t kLargest = 1 << 20;

bool OwnersAlone(const struct stat& info) {
  return (info.st_uid == 0 || info.st_uid == geteuid()) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string Owner(const struct stat& info) {
  return "belongs to another account (" + std::to_string(info.st_uid) + ")";
}

// Why the entry `info` is no record: a link or not a file, another account's, writable by
// others, or with other names. Empty when it is one.
std::string Untrusted(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "is not a file";
  if (info.st_uid != 0 && info.st_uid != geteuid()) return Owner(info);
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by others";
  if (info.st_nlink != 1) return "has other names (hard links)";
  return {};
}

// The record `name` in `folder`: nothing at all when missing.
Record ReadIn(const Folder& folder, const std::filesystem::path& path, const std::string& name) {
  Record record{std::nullopt, path / name, {}};
  auto entry = folder.statusOf(name);
  if (!entry) return record;
  struct stat info {};
  auto text = folder.read(name, kLargest, &info);
  record.why = text ? Untrusted(info) : Untrusted(*entry);
  if (record.why.empty() && !text) record.why = "is not a file";
  if (record.why.empty()) record.text = std::move(text);
  return record;
}

// Why `folder` is no records folder: not a folder, or not its owner's alone.
std::string UntrustedFolder(const Folder& folder) {
  auto info = folder.status();
  if (!info) return "is not a folder";
  if (info->st_uid != 0 && info->st_uid != geteuid()) return Owner(*info);
  if (!OwnersAlone(*info)) return "may be written by others";
  return {};
}

}  // namespace

Record ReadRecord(const std::filesystem::path& state, const std::string& name) {
  const std::filesystem::path folderPath = state / kRecordsFolder;
  // The state folder as its path leads (a reader may name it by a link); the records folder
  // and the record in it are no links.
  std::error_code ignored;
  Folder stateFolder = Folder::Open(std::filesystem::weakly_canonical(state, ignored));
  if (!stateFolder.valid()) return {std::nullopt, folderPath / name, {}};
  if (stateFolder.statusOf(kRecordsFolder)) {
    Folder records = stateFolder.open(kRecordsFolder);
    if (std::string why = UntrustedFolder(records); !why.empty())
      return {std::nullopt, folderPath, why};
    Record record = ReadIn(records, folderPath, name);
    if (record.text || !record.why.empty()) return record;
  }
  return ReadIn(stateFolder, state, name);
}

Record ReadRecordFile(const std::filesystem::path& file) {
  std::error_code ignored;
  const std::filesystem::path folder = file.parent_path();
  Folder held = Folder::Open(std::filesystem::weakly_canonical(folder, ignored));
  if (!held.valid()) return {std::nullopt, file, {}};
  return ReadIn(held, folder, file.filename().string());
}

std::string WriteRecord(const std::filesystem::path& state, const std::string& name,
                        const std::string& text) {
  const std::string folderPath = (state / kRecordsFolder).string();
  Folder stateFolder = Folder::Open(state);
  if (!stateFolder.valid()) return state.string() + " is not a folder";
  bool made = mkdirat(stateFolder.fd(), kRecordsFolder, 0755) == 0;
  Folder records = stateFolder.open(kRecordsFolder);
  if (std::string why = UntrustedFolder(records); !why.empty()) return folderPath + " " + why;
  if (made && !records.setOwners(static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0755))
    return folderPath + ": " + std::strerror(errno);
  // A new file of its own, which no one else can have put there (a new file left by a run
  // that was stopped goes first).
  const std::string fresh = "." + name + ".new";
  records.remove(fresh);
  if (!records.create(fresh, text, 0644))
    return folderPath + "/" + fresh + ": " + std::strerror(errno);
  if (renameat(records.fd(), fresh.c_str(), records.fd(), name.c_str()) != 0) {
    const int error = errno;
    records.remove(fresh);
    return folderPath + "/" + name + ": " + std::strerror(error);
  }
  // The record an earlier version kept in the state folder itself (a name there, never
  // followed).
  stateFolder.remove(name);
  return {};
}

}  // namespace cvd::nofollow
