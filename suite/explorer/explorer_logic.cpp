/*
 * Holds the explorer's behaviour apart from its window: it builds a tree of domains and computers,
 * lists a computer's shares and starts outside programs. start() sets the working directory and
 * the current domain name, which the later messages and checks compare against. loadSystems()
 * fills tree_, and clickNode() then addresses it by position, so indexes and references taken
 * before a reload no longer hold. Failures are mostly turned into prompt messages, and only
 * start() reports one to its caller as a bool.
 */
#include "suite/explorer/explorer_logic.h"

#include <strings.h>
#include <unistd.h>

#include "libs/inventory/launch.h"
#include "platform/registry/registry_values.h"
#include "platform/win32/win32_errors.h"
#include "ui/desktop_opener.h"

namespace cvd::explorer {
namespace {

constexpr const char* kSupportProgram = "cvdSupport";

}  // namespace

// The inventory, prompt and launcher are kept as references, so they must outlive this object; the
// other arguments are moved into members.
ExplorerLogic::ExplorerLogic(NetworkInventory& inventory, reg::Registry registry,
                             ui::Prompt& prompt, ui::Launcher& launcher, SystemTypeFn systemType,
                             std::string supportAddress, std::string shareOpener)
    : inventory_(inventory),
      registry_(std::move(registry)),
      prompt_(prompt),
      launcher_(launcher),
      systemType_(std::move(systemType)),
      supportAddress_(std::move(supportAddress)),
      shareOpener_(std::move(shareOpener)) {}

std::string ExplorerLogic::readString(const char* key, const char* value) const {
  return reg::ReadMachineValue(registry_, key, value);
}

long ExplorerLogic::run(const std::vector<std::string>& argv) {
  return launcher_.startDetached(argv, {});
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
  // Without a domain name the label for all computers stands in, so later comparisons with
  // currentDomain_ have a value to work with.
  currentDomain_ = inventory_.currentDomainName().value_or(kAllComputers);
  return true;
}

// `status` is called unconditionally, so it must hold a callable, unlike `showTitle` in
// clickNode().
const std::vector<DomainNode>& ExplorerLogic::loadSystems(
    const std::function<void(const std::string&)>& status) {
  status(kGathering);
  auto domains = inventory_.domains();
  status(kLoading);
  // Clearing also drops the operating-system codes cached in the nodes, so the first click after a
  // reload looks them up again.
  tree_.clear();
  // When the inventory gives no result the loop runs over an empty list: the tree ends up empty
  // and the status still reaches ready.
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

std::vector<ShareRow> ExplorerLogic::clickNode(
    int domain, int computer, const std::function<void(const std::string&)>& showTitle) {
  std::vector<ShareRow> rows;
  // A domain index out of range returns before listTitle_ is touched, so the previous title stays.
  if (domain < 0 || domain >= static_cast<int>(tree_.size())) return rows;
  // Any computer index outside the list, not just -1, counts as a click on the domain itself.
  const bool isComputer =
      computer >= 0 && computer < static_cast<int>(tree_[domain].computers.size());
  listTitle_ = kSharedResources;
  if (isComputer) listTitle_ += std::string(" on '") + tree_[domain].computers[computer].name + "'";
  if (showTitle) showTitle(listTitle_);
  if (!isComputer) return rows;
  // Taken by reference so that the tag set below stays in tree_ for the next click.
  ComputerNode& node = tree_[domain].computers[computer];
  // This computer is listed from its own facts: whatever kind the network takes it for (a
  // Linux host is no Windows computer), its shares are its own.
  const bool thisComputer = isThisComputer(node.name);
  if (node.tag <= 0 && !thisComputer) {
    int type = systemType_(node.name);
    // A failed lookup leaves the tag as it was, so the next click on this computer tries again.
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
  // An empty list is passed over in silence for this computer and for a node whose name equals the
  // current domain; that second comparison is case-sensitive.
  if (rows.empty() && node.name != currentDomain_ && !thisComputer)
    prompt_.show({kExplorerTitle, "Unable to read shared resources on " + node.name + ".",
                  ui::Icon::Warning});
  return rows;
}

bool ExplorerLogic::isThisComputer(const std::string& name) const {
  // The whole name must match apart from case: "PC1" equals "pc1", but "pc1.local" does not.
  return strcasecmp(name.c_str(), inventory_.thisComputer().c_str()) == 0;
}

void ExplorerLogic::openShare(const ShareRow& share, const ui::Pump& pump) {
  // The desktop's opener on the share's address, as the inventory library opens shares, so
  // that an opener that finds no program for smb:// addresses is heard of.
  const ui::HandOff result =
      launcher_.handOff({shareOpener_, inventory::ShareUrl(share.server, share.name)}, "/", pump);
  if (!result.failed()) return;
  prompt_.show({kExplorerTitle,
                "Unable to launch detailed view for '" + share.name + "'.\r" +
                    ui::WhyNotOpened(result, ui::Opening::Share, shareOpener_),
                ui::Icon::Warning});
}

void ExplorerLogic::systemInformation(const std::optional<std::string>& node) {
  if (!node) {
    prompt_.show({kExplorerTitle, kSelectSystem, ui::Icon::Warning});
    return;
  }
  // An empty text counts as a selection with nothing to describe, so no message appears, unlike
  // the missing selection above.
  if (node->empty()) return;
  // Only this computer can be described: other computers' facts are read through Windows'
  // remote management, which this system does not offer.
  if (*node != currentDomain_ && !isThisComputer(*node)) {
    prompt_.show({kExplorerTitle, std::string(kSystemInfoUnavailable) + "\r" + kOnlyThisComputer,
                  ui::Icon::Warning});
    return;
  }
  // The program's own registry path wins; the folder value is consulted only when that is empty,
  // and used only if msinfo32 exists there.
  std::string program = readString(kMsinfoKey, "PATH");
  if (program.empty()) {
    std::string folder = readString(kMsinfoLocationKey, "MSINFO");
    // With an error code passed in, a failing file check yields false instead of throwing, and the
    // desktop's programs are tried next.
    std::error_code error;
    if (!folder.empty() &&
        std::filesystem::exists(std::filesystem::path(folder) / "msinfo32", error))
      program = (std::filesystem::path(folder) / "msinfo32").string();
  }
  std::string why;
  if (!program.empty()) {
    // A program found through the registry is the only one tried: if it does not start, its reason
    // is shown and the desktop's list is not used.
    long result = run({program});
    if (result == 0) return;
    why = ui::WhyNotStarted(program, result);
  } else {
    // No program named: the desktop's own, the first that is installed.
    for (const char* desktop : kDesktopSystemInformation) {
      long result = run({desktop});
      if (result == 0) return;
      // Only a missing program moves on to the next name. If hardinfo is not found and kinfocenter
      // fails for another reason, the message gives kinfocenter's reason.
      if (result != win32::kErrorFileNotFound) {
        why = ui::WhyNotStarted(desktop, result);
        break;
      }
    }
    if (why.empty()) why = "No system-information program is installed (hardinfo or kinfocenter).";
  }
  prompt_.show(
      {kExplorerTitle, std::string(kSystemInfoUnavailable) + "\r" + why, ui::Icon::Warning});
}

void ExplorerLogic::performanceMonitor() {
  // The result tells only whether the terminal started, which is why the message below explains
  // the terminal and not top.
  long result = run({kTerminal, "-e", "top"});
  if (result == 0) return;
  prompt_.show({kExplorerTitle,
                std::string(kNoPerformanceMonitor) + "\r" + ui::WhyNotStarted(kTerminal, result) +
                    " It is the desktop's terminal, in which the process monitor runs.",
                ui::Icon::Warning});
}

void ExplorerLogic::support() {
  std::string folder = readString(kSuiteKey, "LocalRootDir");
  if (folder.empty()) return;
  // The second path is tried only if the first does not start. It is relative, so what it names
  // depends on the working directory, which start() changes.
  if (run({(std::filesystem::path(folder) / kSupportProgram).string()}) == 0 ||
      run({(std::filesystem::path("..") / "Common" / kSupportProgram).string()}) == 0)
    return;
  prompt_.show({kExplorerTitle, "Please email " + supportAddress_, ui::Icon::Information});
}

}  // namespace cvd::explorer
