// The change-tracking agent's file Yqw.ini, in the folder named by LocalRootDir under
// HKLM\SOFTWARE\Halcyra\YQWindows: the import adds each file and registry item it brings in,
// and copies the file to the agent's own folder (Agent) when it is done. A machine without
// the change-tracking product (no key, or no absolute folder) is left alone; every failure
// here is quiet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace cvd::exim {

enum class AgentItemKind { File, Registry };

class AgentFile {
 public:
  explicit AgentFile(reg::Registry registry) : registry_(std::move(registry)) {}

  // Adds "file_system_path = <path>" under "[CatFileItems]" (or "registry_path = <path>" under
  // "[CatRegItems]"): right after every such section header, or in a new section at the end.
  void addItem(AgentItemKind kind, const std::string& path) const;
  // Copies Yqw.ini over Agent/Yqw.ini.
  void copyToAgentFolder() const;

  // The folder of Yqw.ini, read afresh on each call.
  std::optional<std::filesystem::path> folder() const;

 private:
  reg::Registry registry_;
};

}  // namespace cvd::exim
