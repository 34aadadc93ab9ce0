// The file-system questions of the library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cvd::inventory {

// The size in bytes (64-bit: database files grow past 2 GB); 0 when it cannot be opened.
std::int64_t FileSize(const char* path);

// True when the path exists, as a file or a folder.
bool PathExists(const char* path);

// This computer's disks: the mount points of file systems on block devices, in the order
// of the mount table `mounts` (/proc/self/mounts).
std::vector<std::string> DiskMountPoints(const std::filesystem::path& mounts = "/proc/self/mounts");

// Writes `items` as zero-ended strings followed by one more zero byte into `buffer` of `size`
// bytes, as many whole items as fit; the number written.
std::size_t WriteStringList(const std::vector<std::string>& items, char* buffer, std::size_t size);

}  // namespace cvd::inventory
