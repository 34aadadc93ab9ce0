// What the system explorer asks of the network-inventory library: the domains with their
// computers, a computer's shares and operating system.
// CvdUtilInventory binds libcvdUtil.so by name, as every program of the suite does.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cvd::explorer {

struct DomainComputers {
  std::string name;
  std::vector<std::string> computers;
};

struct ShareInfo {
  std::string name;
  std::int32_t maxUses = 0;  // -1: unlimited
  std::string path;
};

class NetworkInventory {
 public:
  virtual ~NetworkInventory() = default;
  // The domain this computer belongs to; nothing when it is not recorded.
  virtual std::optional<std::string> currentDomainName() = 0;
  // Every domain with its computers; nothing when the network cannot be walked.
  virtual std::optional<std::vector<DomainComputers>> domains() = 0;
  virtual std::vector<ShareInfo> shares(const std::string& computer) = 0;
  // The operating-system code the computer reports of itself; -1 when it does not answer.
  virtual int querySystemType(const std::string& computer) = 0;
  // This computer's name on the network: the one the network map marks as this computer,
  // else the host name.
  virtual std::string thisComputer() = 0;
  // Refreshes the computer's inventory row from the network.
  virtual bool updateThisSystem(const std::string& computer) = 0;
};

inline constexpr const char* kInventoryLibraryFile = "libcvdUtil.so";

// Binds libcvdUtil.so: the file named, else the one beside the program, else the loader's.
// Nothing when it cannot be loaded or lacks a function.
std::unique_ptr<NetworkInventory> LoadCvdUtil(const std::filesystem::path& library = {});

}  // namespace cvd::explorer
