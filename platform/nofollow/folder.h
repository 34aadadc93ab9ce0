// A folder held by a descriptor, for root's changes in folders that others may write (the
// state folder, which the administrators' group writes): the folder is opened without following
// a link, and every change inside it is made relative to that descriptor on an entry opened
// without following a link, so that an entry swapped between a check and the change it
// allows (a link put in a file's or a folder's place) is passed over, never followed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cvd::nofollow {

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder at `path`, whose last step is no link (the folders above it are root's or the
  // account's: they are followed). Not valid() when it is none; errno says why.
  static Folder Open(const std::filesystem::path& path);
  // The folder `name` in this one, when it is a folder and no link.
  Folder open(const std::string& name) const;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::optional<struct stat> status() const;

  // The names of its entries, sorted.
  std::vector<std::string> names() const;
  // The entry `name` itself (a link as a link).
  std::optional<struct stat> statusOf(const std::string& name) const;
  // The first `limit` bytes of the file `name`, read from the descriptor whose status is given
  // in `info`; nothing when it is no file (or a link).
  std::optional<std::string> read(const std::string& name, std::size_t limit,
                                  struct stat* info = nullptr) const;

  // Makes the file `name`, which must not be there (a link in its place, even one that leads
  // nowhere, is not followed), with `text` and the mode `mode`. False, with errno set, when it
  // could not; a file it began is taken away again.
  bool create(const std::string& name, const std::string& text, mode_t mode) const;

  // Removes the entry `name` (a link itself, never what it leads to); a folder only when
  // empty. False when it could not.
  bool remove(const std::string& name) const;
  bool removeFolder(const std::string& name) const;

  // Gives the file `name`, when it is a file with no other name, the group `group` and adds
  // `mode` to its mode. False when it is none, or the change failed.
  bool share(const std::string& name, gid_t group, mode_t mode) const;
  // This folder's owner (-1 keeps it), group and mode.
  bool setOwners(uid_t owner, gid_t group, mode_t mode) const;

 private:
  explicit Folder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace cvd::nofollow
