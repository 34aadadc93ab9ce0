// nofollow: what scripts/install changes as root in folders that others may write, through
// descriptors that follow no link (platform/nofollow/folder.h, records.h).
//
//   nofollow read STATE NAME            prints the record NAME of the state folder STATE; exit 3
//                                       when there is none, 1 with "PATH WHY" when it is not
//                                       taken as a record
//   nofollow read-file FILE             the same for the record FILE the install keeps elsewhere
//   nofollow write STATE NAME           writes its standard input as the record NAME
//   nofollow share FOLDER GROUP NAME... gives each NAME in FOLDER that is a file of one name the
//                                       group GROUP and the group's write right
//   nofollow folders GROUP MODE FOLDER... gives each FOLDER (no link) the group GROUP and the
//                                       octal MODE
//   nofollow create FOLDER NAME         writes its standard input as the new file NAME in FOLDER
//                                       (mode 0666 less the umask); fails where NAME is there,
//                                       as a link too
#include <grp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/nofollow/folder.h"
#include "platform/nofollow/records.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "Usage: nofollow read|write STATE NAME\n"
               "       nofollow read-file FILE\n"
               "       nofollow share FOLDER GROUP NAME...\n"
               "       nofollow folders GROUP MODE FOLDER...\n"
               "       nofollow create FOLDER NAME\n");
  return 2;
}

bool GroupId(const char* name, gid_t& id) {
  const group* found = getgrnam(name);
  if (found == nullptr) std::fprintf(stderr, "nofollow: there is no group %s\n", name);
  if (found != nullptr) id = found->gr_gid;
  return found != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if ((command == "read" && argc == 4) || (command == "read-file" && argc == 3)) {
    auto record = command == "read" ? cvd::nofollow::ReadRecord(argv[2], argv[3])
                                    : cvd::nofollow::ReadRecordFile(argv[2]);
    if (!record.why.empty()) {
      std::printf("%s %s\n", record.path.c_str(), record.why.c_str());
      return 1;
    }
    if (!record.text) return 3;
    std::fwrite(record.text->data(), 1, record.text->size(), stdout);
    return 0;
  }
  if (argc < 4) return Usage();
  if (command == "write" && argc == 4) {
    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (std::string why = cvd::nofollow::WriteRecord(argv[2], argv[3], text); !why.empty()) {
      std::fprintf(stderr, "nofollow: %s\n", why.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "create" && argc == 4) {
    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const mode_t mask = umask(0);
    umask(mask);
    if (!cvd::nofollow::Folder::Open(argv[2]).create(argv[3], text, 0666 & ~mask)) {
      std::fprintf(stderr, "nofollow: %s/%s: %s\n", argv[2], argv[3], std::strerror(errno));
      return 1;
    }
    return 0;
  }
  gid_t group = 0;
  if (command == "share") {
    if (!GroupId(argv[3], group)) return 1;
    auto folder = cvd::nofollow::Folder::Open(argv[2]);
    if (!folder.valid()) {
      std::fprintf(stderr, "nofollow: %s is not a folder\n", argv[2]);
      return 1;
    }
    for (int i = 4; i < argc; ++i) folder.share(argv[i], group, S_IWGRP);
    return 0;
  }
  if (command == "folders") {
    if (!GroupId(argv[2], group)) return 1;
    const mode_t mode = static_cast<mode_t>(std::strtoul(argv[3], nullptr, 8));
    int code = 0;
    for (int i = 4; i < argc; ++i) {
      if (!cvd::nofollow::Folder::Open(argv[i]).setOwners(static_cast<uid_t>(-1), group, mode)) {
        std::fprintf(stderr, "nofollow: %s: its group and mode could not be set\n", argv[i]);
        code = 1;
      }
    }
    return code;
  }
  return Usage();
}
