#include "suite/explorer/explorer_logic.h"

#include <strings.h>
#include <unistd.h>

#include "platform/registry/registry_values.h"
#include "suite/common/computer_name.h"

namespace cvd::explorer {
namespace {

constexpr const char* kSupportProgram = "cvdSupport";
// The desktop's terminal, with the process monitor in it, is this system's performance
// monitor.
const std::vector<std::string> kPerformanceMonitor{"x-terminal-emulator", "-e", "top"};

}  // namespace

ExplorerLogic::ExplorerLogic(NetworkInventory& inventory, reg::Registry registry,
                             ui::Prompt& prompt, ui::Launcher& launcher, SystemTypeFn systemType,
                             std::string supportAddress)
    : inventory_(inventory),
      registry_(std::move(registry)),
      prompt_(prompt),
      launcher_(launcher),
      systemType_(std::move(systemType)),
      supportAddress_(std::move(supportAddress)) {}

std::string ExplorerLogic::readString(const char* key, const char* value) const {
  return reg::ReadMachineValue(registry_, key, value);
}

bool ExplorerLogic::run(const std::vector<std::string>& argv) {
  return launcher_.startDetached(argv, {}) == 0;
}

bool ExplorerLogic::start() {
  std::string folder = readString(kExplorerKey, "LocalRootDir");
  if (folder.empty()) {
    prompt_.show({kExplorerTitle, kInstallationIncomplete, ui::Icon::Critical});
    return false;
  }
  if (chdir(folder.c_str()) != 0) {
    prompt_.show({kExplorerTitle, kNoWorkingDirectory, ui::Icon::Critical});
    return false;
  }
  currentDomain_ = inventory_.currentDomainName().value_or(kAllComputers);
  return true;
}

const std::vector<DomainNode>& ExplorerLogic::loadSystems(
    const std::function<void(const std::string&)>& status) {
  status(kGathering);
  auto domains = inventory_.domains();
  status(kLoading);
  tree_.clear();
  for (const auto& domain : domains.value_or(std::vector<DomainComputers>{})) {
    if (domain.name.empty()) continue;
    DomainNode node{domain.name, {}};
    for (const auto& computer : domain.computers)
      if (!computer.empty()) node.computers.push_back({computer, 0});
    tree_.push_back(std::move(node));
  }
  status(kReady);
  return tree_;
}

std::vector<ShareRow> ExplorerLogic::clickNode(int domain, int computer) {
  std::vector<ShareRow> rows;
  if (domain < 0 || domain >= static_cast<int>(tree_.size())) return rows;
  if (computer < 0 || computer >= static_cast<int>(tree_[domain].computers.size())) {
    listTitle_ = kSharedResources;
    return rows;
  }
  ComputerNode& node = tree_[domain].computers[computer];
  listTitle_ = std::string(kSharedResources) + " on '" + node.name + "'";
  if (node.tag <= 0) {
    int type = systemType_(node.name);
    if (type <= 0) {
      prompt_.show({kExplorerTitle,
                    "Unable to resolve system " + node.name +
                        ". This could be due to network problems or the Computer is not running "
                        "Windows.",
                    ui::Icon::Warning});
      return rows;
    }
    node.tag = type;
  }
  // Every kind of computer is asked for its share list: the administrative shares that old
  // systems were probed for answer only to Windows file access.
  for (const ShareInfo& share : inventory_.shares(node.name))
    rows.push_back({share.name, share.maxUses == -1 ? "Unlimited" : std::to_string(share.maxUses),
                    share.path, node.name});
  if (rows.empty() && node.name != currentDomain_)
    prompt_.show({kExplorerTitle, "Unable to read shared resources on " + node.name + ".",
                  ui::Icon::Warning});
  return rows;
}

void ExplorerLogic::openShare(const ShareRow& share) {
  if (!inventory_.connect(kConnectionDrive, share.name, share.server))
    prompt_.show({kExplorerTitle, "Unable to launch detailed view for '" + share.name + "'.",
                  ui::Icon::Warning});
}

void ExplorerLogic::systemInformation(const std::optional<std::string>& node) {
  if (!node) {
    prompt_.show({kExplorerTitle, kSelectSystem, ui::Icon::Warning});
    return;
  }
  if (node->empty()) return;
  // Only this computer can be described: other computers' facts are read through Windows'
  // remote management, which this system does not offer.
  bool local = *node == currentDomain_ ||
               strcasecmp(node->c_str(), suite::getLocalComputerName().c_str()) == 0;
  std::string program = readString(kMsinfoKey, "PATH");
  if (program.empty()) {
    std::string folder = readString(kMsinfoLocationKey, "MSINFO");
    std::error_code error;
    if (!folder.empty() &&
        std::filesystem::exists(std::filesystem::path(folder) / "msinfo32", error))
      program = (std::filesystem::path(folder) / "msinfo32").string();
  }
  if (!local || program.empty() || !run({program}))
    prompt_.show({kExplorerTitle, kSystemInfoUnavailable, ui::Icon::Warning});
}

void ExplorerLogic::performanceMonitor() { run(kPerformanceMonitor); }

void ExplorerLogic::support() {
  std::string folder = readString(kSuiteKey, "LocalRootDir");
  if (folder.empty()) return;
  if (run({(std::filesystem::path(folder) / kSupportProgram).string()}) ||
      run({(std::filesystem::path("..") / "Common" / kSupportProgram).string()}))
    return;
  prompt_.show({kExplorerTitle, "Please email " + supportAddress_, ui::Icon::Information});
}

}  // namespace cvd::explorer
