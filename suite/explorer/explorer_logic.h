// What the system explorer does, free of any window: the tree of domains and computers, the
// shares of the chosen computer, the opening of a share, and the tools it starts. The window
// shows what these return; every message goes through the prompt.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "suite/explorer/network_inventory.h"
#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::explorer {

inline constexpr const char* kExplorerTitle = "Corvida Explorer";
inline constexpr const char* kAllComputers = "All Computers";
inline constexpr const char* kExplorerKey = "SOFTWARE\\Halcyra\\cvdExplorer";
inline constexpr const char* kSuiteKey = "SOFTWARE\\Halcyra\\Corvida";
inline constexpr const char* kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char* kMsinfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

inline constexpr const char* kInstallationIncomplete = "Your installation is incomplete.";
inline constexpr const char* kNoWorkingDirectory =
    "Could not set the working directory. Aborting...";
inline constexpr const char* kGathering =
    "Gathering Network Information... (Network problems may cause delay)";
inline constexpr const char* kLoading = "Loading...";
inline constexpr const char* kReady = "Ready";
inline constexpr const char* kSharedResources = "Shared Resources";
inline constexpr const char* kSystemInfoUnavailable =
    "System information is unavailable at this time";
// Why another computer's information is not shown.
inline constexpr const char* kOnlyThisComputer = "Only this computer's information can be shown.";
inline constexpr const char* kSelectSystem = "Select a system to view it's information.";
inline constexpr const char* kNoPerformanceMonitor = "Unable to show 'Performance Monitor'.";

// The desktop's system-information programs, tried in this order when the registry names none.
inline constexpr const char* kDesktopSystemInformation[] = {"hardinfo", "kinfocenter"};
// The desktop's terminal, with the process monitor in it, is this system's performance
// monitor.
inline constexpr const char* kTerminal = "x-terminal-emulator";

// One line of the share list.
struct ShareRow {
  std::string name;
  std::string maxConnections;  // "Unlimited" or the number
  std::string path;
  std::string server;  // the computer that offers it
};

// A computer of the tree; `tag` is its operating-system code once it is known (0 before).
struct ComputerNode {
  std::string name;
  int tag = 0;
};
struct DomainNode {
  std::string name;
  std::vector<ComputerNode> computers;
};

// The operating-system code of a computer as the explorer finds it (the inventory's row,
// else the computer itself); 0 or less when it cannot be found.
using SystemTypeFn = std::function<int(const std::string& computer)>;

class ExplorerLogic {
 public:
  // `shareOpener` opens a share's smb:// address in the desktop's file manager; a share that
  // does not open says why: the opener is missing, or it found no program for the address.
  ExplorerLogic(NetworkInventory& inventory, reg::Registry registry, ui::Prompt& prompt,
                ui::Launcher& launcher, SystemTypeFn systemType, std::string supportAddress,
                std::string shareOpener = ui::kDesktopOpener);

  // Start-up: the working directory from the registry. False after its message, when the
  // program must end.
  bool start();
  const std::string& currentDomain() const { return currentDomain_; }

  // The first activation: walks the network and builds the tree. `status` shows each step.
  const std::vector<DomainNode>& loadSystems(const std::function<void(const std::string&)>& status);
  const std::vector<DomainNode>& tree() const { return tree_; }

  // A click on a node: a domain (computer -1) lists nothing; a computer lists its shares,
  // looking its operating system up on the first click (this computer lists its own shares
  // without). Sets the list's title and hands it to `showTitle` before any box is shown.
  std::vector<ShareRow> clickNode(int domain, int computer,
                                  const std::function<void(const std::string&)>& showTitle = {});
  const std::string& listTitle() const { return listTitle_; }

  // `pump` keeps the window painting while the desktop's opener is waited for.
  void openShare(const ShareRow& share, const ui::Pump& pump = {});
  // The tools: `node` is the selected node's text, nothing when none is selected.
  void systemInformation(const std::optional<std::string>& node);
  void performanceMonitor();
  void support();
  // The pop-up menu is offered on every node but the one named like the current domain.
  bool offersPopup(const std::string& node) const { return node != currentDomain_; }

 private:
  std::string readString(const char* key, const char* value) const;
  // The computer the program runs on, as the network names it, ignoring case.
  bool isThisComputer(const std::string& name) const;
  // Starts the program; the launcher's result (0 started).
  long run(const std::vector<std::string>& argv);

  NetworkInventory& inventory_;
  reg::Registry registry_;
  ui::Prompt& prompt_;
  ui::Launcher& launcher_;
  SystemTypeFn systemType_;
  std::string supportAddress_;
  std::string shareOpener_;
  std::string currentDomain_ = kAllComputers;
  std::vector<DomainNode> tree_;
  std::string listTitle_ = kSharedResources;
};

}  // namespace cvd::explorer
