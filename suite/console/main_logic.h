// The main window (frmMain) without its widgets: the group tree, the computer list with its
// title, the status bar's texts, the network update and background additions of discovery,
// the removal of computers and the user-group commands' reloading. The window shows this
// state after each operation.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "suite/console/cvd_util_binding.h"
#include "suite/console/discovery_logic.h"
#include "suite/console/inventory_tables.h"
#include "ui/prompt.h"

namespace cvd::suite {

struct StatusTexts {
  std::string activity = "Loading...";
  std::string mode;
  std::string count;
  bool operator==(const StatusTexts&) const = default;
};

// What one computer search found: the computer's own name (empty when the network did not
// answer for it), or why the library could not be asked.
struct FoundComputer {
  std::string name;
  std::string error;
};

// The widths of the list's four columns, in twips, for a list `width` twips wide: a fifth, a
// third and a fifth, and the rest less 60 for Agents; four equal columns below 900 twips.
std::array<int, 4> ListColumnWidths(int width);

class MainLogic {
 public:
  // `connection` is the console's own; it may be replaced after a compaction (reconnect).
  MainLogic(db::Connection& connection, CvdUtil& util, ui::Prompt& prompt, bool autoDiscover);

  // How the window shows the busy and the idle display (ShowBusy, ShowFree): the status texts
  // (the count reads "..." while busy) with the hourglass while busy, drawn at once, before
  // the work that follows.
  using Display = std::function<void(const StatusTexts& status, bool busy)>;
  void setDisplay(Display display) { display_ = std::move(display); }

  void reconnect(db::Connection& connection) { tables_ = InventoryTables(connection); }
  InventoryTables& tables() { return tables_; }

  // The first activation: starts the network update, loads the tree and every computer.
  void firstActivation();
  // View, Refresh: a new network update when none runs, then tree and list read again.
  void refresh();
  // A click on a tree node (index 0 is the root); nothing when it is already shown.
  void clickNode(int index);
  // The root expanded or collapsed: every computer, unless they are shown already.
  void expandRoot();
  // The tree, the list of every computer and the root selected (after a dialog changed them).
  void fullReload();
  // The tree reloaded and the named group selected and shown; false when it is not found.
  bool reselectGroup(const std::string& name);
  // After a group's members were edited: the group shown again, every computer when it is
  // gone.
  void reloadEditedGroup(const std::string& name);

  // Find / Add one computer: asks for its name or address, looks it up on the network and
  // stores it only when it was found, then shows every computer with the found one selected
  // (selectedRow) and says whether the search succeeded. The window runs the three steps
  // apart, the search on a thread of its own under the "Finding System" box:
  void findComputer();
  // The name or address typed; empty when the user cancelled.
  std::string askComputerName();
  // The search itself: the library asked, and the computer stored only when it answered. It
  // calls nothing but the library, so it may run on another thread than the window's.
  FoundComputer searchComputer(const std::string& typed);
  // The status while the search runs ("Searching..." with the hourglass), and after it.
  void searching(bool on);
  // The list reloaded and the computer found selected; the search's outcome to say once the
  // window shows them (nothing when no name was typed).
  std::optional<ui::Message> showFoundComputer(const std::string& typed,
                                               const FoundComputer& found);
  // The list row the last search selected, -1 for none.
  int selectedRow() const { return selectedRow_; }

  // Opening the removal dialog: every computer; when there is none the user is told and the
  // dialog does not open.
  std::vector<std::string> openRemoval();
  // Removes computers; those with a registered agent stay, and one message says so.
  void removeComputers(const std::vector<std::string>& names);

  // Opening the domain dialog: the domain choices; when there are none the user is told and
  // the dialog does not open.
  std::vector<std::string> openDomainChoice();
  // "&Add" of the domain dialog, in the background (the timer is enabled by the caller) or in
  // the foreground, waiting for each domain's thread while `pump` keeps the window alive and
  // `busy` shows which domain is being searched.
  void addDomainsInBackground(const std::vector<std::string>& domains, int selected, int mask);
  void addDomainsInForeground(const std::vector<std::string>& domains, int selected, int mask,
                              const std::function<void()>& pump,
                              const std::function<void(const std::string&)>& busy);

  // "&OK" of the subnet dialog ("a.b.c"), in the background or in the foreground.
  void addSubnetInBackground(const std::string& subnet);
  void addSubnetInForeground(const std::string& subnet, const std::function<void()>& pump);

  // A background addition of the domains of `domains` (as DomainChoices gives them) at
  // `selected`, or of one subnet; the timer is enabled by the caller.
  void beginDomainAddition(const std::vector<std::string>& domains, int selected, int mask);
  void beginSubnetAddition(const std::string& subnet);
  const BackgroundAddition& domainAddition() const { return addDomains_; }
  const BackgroundAddition& subnetAddition() const { return addSubnet_; }
  bool backgroundAdditionActive() const { return addDomains_.active() || addSubnet_.active(); }
  // One tick of tmrAddDomains / tmrAddSubnet; false when the timer is to be disabled.
  bool tickAddDomains();
  bool tickAddSubnet();
  // Waits for every discovery thread the console holds and lets go of them (compaction).
  void releaseThreads(const std::function<void()>& pump);

  void setAutoDiscover(bool on);
  // After the mode dialog: a manual choice lets go of the running network update (it runs to
  // its end by itself); Auto Discover starts one when none runs.
  void applyMode(bool automatic, bool letGoOfUpdate);
  bool autoDiscover() const { return autoDiscover_; }

  const std::vector<std::string>& treeNodes() const { return tree_; }
  int selectedNode() const { return selectedNode_; }
  const std::vector<ComputerRow>& rows() const { return rows_; }
  const std::string& listTitle() const { return listTitle_; }
  const StatusTexts& status() const { return status_; }
  // The list row's description after the details dialog wrote it.
  void describeRow(int row, const std::string& description) {
    rows_.at(row).description = description;
  }
  const std::string& currentGroup() const { return currentGroup_; }
  void clearCurrentGroup() { currentGroup_.clear(); }

 private:
  void loadTree();
  bool showAll(const std::string& busyText);
  bool showGroup(const std::string& name, const std::string& busyText);
  void startNetworkUpdate();
  void showBusy(const std::string& activity);
  void showFree(const std::string& activity);
  bool finishTick(BackgroundAddition::Tick tick);

  InventoryTables tables_;
  CvdUtil& util_;
  ui::Prompt& prompt_;
  bool autoDiscover_;
  ThreadPtr updateThread_;
  BackgroundAddition addDomains_, addSubnet_;

  std::vector<std::string> tree_;
  int selectedNode_ = -1;
  int selectedRow_ = -1;
  std::vector<ComputerRow> rows_;
  std::string listTitle_ = " Computers";
  std::string currentGroup_;
  StatusTexts status_;
  Display display_;
};

}  // namespace cvd::suite
