/*
 * Answers questions about files and mounted disks, and packs string lists into a caller's raw
 * buffer. The functions share no state, and a null path or one that cannot be opened gives 0,
 * false or an empty list rather than an error.
 */
#include "libs/inventory/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cvd::inventory {
namespace {

// The mount table writes blanks, tabs, newlines and backslashes in octal (\040).
std::string Unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash, so a cut-off escape such as \04 is copied as it
    // stands.
    bool octal = field[i] == '\\' && i + 3 < field.size();
    for (std::size_t d = 1; octal && d <= 3; ++d)
      octal = field[i + d] >= '0' && field[i + d] <= '7';
    if (octal) {
      out += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::int64_t FileSize(const char* path) {
  if (path == nullptr) return 0;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  std::int64_t size = fstat(fd, &info) == 0 ? std::int64_t(info.st_size) : 0;
  ::close(fd);
  return size;
}

bool PathExists(const char* path) {
  struct stat info {};
  return path != nullptr && ::stat(path, &info) == 0;
}

std::vector<std::string> DiskMountPoints(const std::filesystem::path& mounts) {
  std::vector<std::string> points;
  std::ifstream table(mounts);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string device, point;
    if (!(fields >> device >> point) || !device.starts_with("/dev/")) continue;
    // Decoded after the split, because the blank in "/media/My\040Disk" would otherwise end the
    // field early.
    point = Unescaped(point);
    bool seen = false;
    for (const auto& p : points) seen = seen || p == point;
    if (!seen) points.push_back(point);
  }
  return points;
}

std::size_t WriteStringList(const std::vector<std::string>& items, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  std::size_t used = 0, written = 0;
  for (const auto& item : items) {
    // The 2 covers the item's own zero and the closing one: with size 8, "abc" and "de" fill bytes
    // 0 to 6 and byte 7 ends the list. The first item that does not fit ends the loop, even if a
    // later one is shorter.
    if (item.find('\0') != std::string::npos || used + item.size() + 2 > size) break;
    std::memcpy(buffer + used, item.c_str(), item.size() + 1);
    used += item.size() + 1;
    ++written;
  }
  buffer[used] = '\0';
  return written;
}

}  // namespace cvd::inventory
