/*
 * Holds what the main window displays (tree, rows, title, selection, status texts) and changes it
 * in response to commands. A typical command shows the busy status, reads the inventory tables,
 * then shows the idle status, whose count comes from the rows just read. The current group's name
 * decides whether a click needs a new read, so clearing it forces one. Discovery runs on library
 * threads: one network update, held here, and two background additions moved on by timer ticks.
 * The tree must be loaded before a node is selected, because loading drops the selection.
 */
#include "suite/console/main_logic.h"

#include "platform/text/buffer_text.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

// Integer division rounds the first three widths down and the last column takes up the difference.
// A width of 1200 gives 240, 400, 240 and 1200 - 880 - 60 = 260; a width of 800 gives four columns
// of 200.
std::array<int, 4> ListColumnWidths(int width) {
  if (width < 900) return {width / 4, width / 4, width / 4, width / 4};
  const int system = width / 5, type = width / 3, description = width / 5;
  return {system, type, description, width - (system + type + description) - 60};
}

MainLogic::MainLogic(db::Connection& connection, CvdUtil& util, ui::Prompt& prompt,
                     bool autoDiscover)
    : tables_(connection), util_(util), prompt_(prompt), autoDiscover_(autoDiscover) {
  // The flag is already set by the initializer; this call is needed for the matching mode text in
  // the status.
  setAutoDiscover(autoDiscover);
}

void MainLogic::setAutoDiscover(bool on) {
  autoDiscover_ = on;
  status_.mode = on ? "Auto Discover" : "Manual";
}

// A library function that cannot be bound costs only the update; the new mode stays in force and
// nothing is reported.
void MainLogic::applyMode(bool automatic, bool letGoOfUpdate) {
  showBusy("Appling Changes...");
  // Must precede the start below, which does nothing while the held thread is still running.
  if (letGoOfUpdate) updateThread_.reset();
  setAutoDiscover(automatic);
  if (automatic) {
    try {
      startNetworkUpdate();
    } catch (const BindingError&) {
    }
  }
  showFree(kDisplayingSystems);
}

void MainLogic::showBusy(const std::string& activity) {
  status_.activity = activity;
  status_.count = "...";
  if (display_) display_(status_, true);
}

// Counts the rows as they are now, so callers fill or clear them first; 12 rows read "12 Systems".
void MainLogic::showFree(const std::string& activity) {
  status_.activity = activity;
  status_.count = std::to_string(rows_.size()) + " Systems";
  if (display_) display_(status_, false);
}

// A finished thread is released before a new one is requested. When the library declines, no
// thread is held and the user is not told.
void MainLogic::startNetworkUpdate() {
  if (IsRunning(updateThread_)) return;
  updateThread_.reset();
  CvdThread* thread = nullptr;
  if (util_.networkEnum(thread)) updateThread_.reset(thread);
}

// Index 0 is the root and the groups follow in table order. The selection is reset because old
// indexes may no longer fit; callers select a node afterwards.
void MainLogic::loadTree() {
  tree_.assign(1, kRootNodeText);
  try {
    for (auto& name : tables_.groupNames()) tree_.push_back(std::move(name));
  } catch (const db::DbError&) {
    // The tree keeps its root; the list's own read reports a database that cannot be read.
  }
  selectedNode_ = -1;
}

// Rows are cleared before the read, so a failed one leaves an empty list rather than the previous
// group's computers. The warning waits until the idle status is shown. The selected node and
// current group are left to the caller.
bool MainLogic::showAll(const std::string& busyText) {
  rows_.clear();
  showBusy(busyText);
  listTitle_ = " All computers";
  bool ok = true;
  try {
    rows_ = tables_.allComputers();
  } catch (const db::DbError&) {
    ok = false;
  }
  showFree(kDisplayingSystems);
  if (!ok) prompt_.show({kProgramTitle, "Could not retrive members.", ui::Icon::Warning});
  return ok;
}

// A group without its master row and a database error end alike: no rows, the previous title kept,
// and one warning.
bool MainLogic::showGroup(const std::string& name, const std::string& busyText) {
  rows_.clear();
  showBusy(busyText);
  bool ok = false;
  try {
    if (auto group = tables_.groupComputers(name)) {
      listTitle_ = group->first;
      rows_ = std::move(group->second);
      ok = true;
    }
  } catch (const db::DbError&) {
  }
  showFree(kDisplayingSystems);
  if (!ok) prompt_.show({kProgramTitle, "Could not retrive group members.", ui::Icon::Warning});
  return ok;
}

void MainLogic::firstActivation() {
  showBusy("Gathering Network Information... (Network problems may cause delay.)");
  try {
    startNetworkUpdate();
  } catch (const BindingError&) {
    // Start-up has bound the library already; a function missing in it only costs the update.
  }
  showFree("Loading...");
  loadTree();
  // Recorded so that a later click on the root finds it already shown and does not read again.
  currentGroup_ = tree_.front();
  showAll(kReading);
  selectedNode_ = 0;
}

// Reads the current group again by name, since its index may have changed. If the name is gone or
// was cleared, every computer is shown with no node selected.
void MainLogic::refresh() {
  showBusy("Refreshing...");
  try {
    startNetworkUpdate();
  } catch (const BindingError&) {
  }
  showFree("Reloading...");
  const std::string shown = currentGroup_;
  loadTree();
  if (SameName(shown, kRootNodeText)) {
    showAll(kReading);
    selectedNode_ = 0;
    return;
  }
  // Starts at 1 because the root was handled above.
  for (std::size_t i = 1; i < tree_.size(); ++i) {
    if (SameName(tree_[i], shown)) {
      showGroup(tree_[i], kReading);
      selectedNode_ = static_cast<int>(i);
      return;
    }
  }
  showAll(kReading);
}

void MainLogic::clickNode(int index) {
  if (index < 0 || index >= static_cast<int>(tree_.size())) return;
  // Stays valid through the reads below, which replace the rows but not the tree.
  const std::string& text = tree_[index];
  // Set before the early return, so the clicked node is selected even when its list is already on
  // display.
  selectedNode_ = index;
  if (SameName(text, currentGroup_)) return;
  if (index == 0)
    showAll(kReading);
  else
    showGroup(text, kReading);
  currentGroup_ = text;
}

void MainLogic::expandRoot() {
  if (tree_.empty() || SameName(tree_.front(), currentGroup_)) return;
  showAll(kReading);
  currentGroup_ = tree_.front();
}

void MainLogic::fullReload() {
  loadTree();
  showAll(kReading);
  selectedNode_ = 0;
  currentGroup_ = kRootNodeText;
}

// The search includes index 0, so the root's own name shows every computer. When nothing matches,
// the tree has been reloaded but the rows are unchanged and no node is selected. The name must not
// refer into the tree, which is rebuilt before the comparison.
bool MainLogic::reselectGroup(const std::string& name) {
  loadTree();
  for (std::size_t i = 0; i < tree_.size(); ++i) {
    if (!SameName(tree_[i], name)) continue;
    if (i == 0)
      showAll(kReading);
    else
      showGroup(tree_[i], kReading);
    selectedNode_ = static_cast<int>(i);
    currentGroup_ = tree_[i];
    return true;
  }
  return false;
}

void MainLogic::reloadEditedGroup(const std::string& name) {
  showBusy("Please Wait...");
  showFree("Reloading...");
  if (!reselectGroup(name)) showAll(kReading);
}

std::string MainLogic::askComputerName() {
  status_.activity = "Find Computer";
  if (display_) display_(status_, false);
  // With no current group, the next click on a node reads its list again instead of being taken as
  // already shown.
  currentGroup_.clear();
  selectedRow_ = -1;
  return prompt_.input({kProgramTitle, "Enter Computer name or IP address:", ""}).value_or("");
}

FoundComputer MainLogic::searchComputer(const std::string& typed) {
  char name[kCvdTextBufferSize] = {};
  char systemName[kCvdSystemNameSize] = {};
  char description[kCvdTextBufferSize] = {};
  char address[kCvdAddressSize] = {};
  // Copies at most one character less than the buffer, so the zero fill leaves a terminating NUL;
  // longer input is cut off.
  typed.copy(name, sizeof name - 1);
  // The structure points into the local buffers, so it must not outlive this call. The same
  // structure is then passed on to store what the lookup found.
  SystemDetails details{name, 1, 0, systemName, 0, 0, 0, description, address};
  FoundComputer found;
  try {
    // A computer that was not found leaves no row behind.
    if (util_.findSystemAndReturnDetails(details)) util_.updateSystemDetailsInDB(details);
  } catch (const BindingError& error) {
    found.error = error.what();
  }
  // The view covers the whole array with its size, so reading stops at the buffer's end even
  // without a NUL. If storing threw, both the name and the error may be set.
  found.name = StripAtNul(std::string_view(systemName, sizeof systemName));
  return found;
}

// Sets the status directly instead of through showBusy, so the computer count stays visible during
// the search.
void MainLogic::searching(bool on) {
  status_.activity = on ? "Searching..." : kDisplayingSystems;
  if (display_) display_(status_, on);
}

// A cancelled prompt skips the search but still reloads the list, which matches the current group
// having been cleared.
void MainLogic::findComputer() {
  const std::string typed = askComputerName();
  FoundComputer found;
  if (!typed.empty()) {
    searching(true);
    found = searchComputer(typed);
    searching(false);
  }
  if (auto outcome = showFoundComputer(typed, found)) prompt_.show(*outcome);
}

// The list is read again before matching, so a computer stored by the search can be found in it.
// The outcome is returned, not shown, so that the window can display the selection first.
std::optional<ui::Message> MainLogic::showFoundComputer(const std::string& typed,
                                                       const FoundComputer& found) {
  if (!found.error.empty()) prompt_.show({kProgramTitle, found.error, ui::Icon::Critical});
  // Falls back to the typed text when the network gave no name: "pc7" still succeeds if the list
  // already holds "PC7". A typed address matches through the name found for it.
  const std::string name = found.name.empty() ? typed : found.name;
  loadTree();
  showAll(kReading);
  selectedNode_ = 0;
  currentGroup_ = kRootNodeText;
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (SameName(rows_[i].system, name)) {
      selectedRow_ = static_cast<int>(i);
      return ui::Message{kProgramTitle, "Search was successful.", ui::Icon::Information};
    }
  }
  return ui::Message{kProgramTitle,
                     "Computer not found.\rThis could be due to network problems or the Computer "
                     "is not running Windows.",
                     ui::Icon::Warning};
}

// An empty result means that the dialog must not open, whether the read failed or no computers
// exist. The automatic mode notice does not prevent it.
std::vector<std::string> MainLogic::openRemoval() {
  std::vector<std::string> names;
  try {
    names = tables_.computerNames();
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return {};
  }
  if (names.empty()) {
    prompt_.show({kProgramTitle, "There are no Computers that can be removed."});
  } else if (autoDiscover_) {
    prompt_.show({kProgramTitle,
                  "Please note that in 'Auto Discover' mode it is recommended not to remove "
                  "Computers (unless they are removed from the network) since they are added "
                  "automatically.",
                  ui::Icon::Information});
  }
  return names;
}

std::vector<std::string> MainLogic::openDomainChoice() {
  auto domains = DomainChoices(util_);
  if (domains.empty())
    prompt_.show({kProgramTitle,
                  "You do not have any valid domain.\rYou cannot add groups without a valid "
                  "domain.",
                  ui::Icon::Warning});
  return domains;
}

namespace {

const ui::Message kBackgroundNotice{
    kProgramTitle,
    "Corvida Console will find Computers in the background while you can continue "
    "working.You can safely close Corvida Console before the background processing is complete "
    "but systems will not be added.\r\rWhen the background processing is complete a "
    "notification message will pop up.",
    ui::Icon::Information};
const ui::Message kCouldNotStart{kProgramTitle, "Could not start processing. Please try again.",
                                 ui::Icon::Critical};

}  // namespace

void MainLogic::addSubnetInBackground(const std::string& subnet) {
  prompt_.show(kBackgroundNotice);
  beginSubnetAddition(subnet);
}

void MainLogic::addSubnetInForeground(const std::string& subnet,
                                      const std::function<void()>& pump) {
  CvdThread* started = nullptr;
  if (!util_.addSubnet(started, subnet)) {
    prompt_.show(kCouldNotStart);
    return;
  }
  // Takes ownership of the started thread, which is let go on return, after the wait.
  ThreadPtr thread(started);
  WaitForThread(*thread, pump);
}

void MainLogic::addDomainsInBackground(const std::vector<std::string>& domains, int selected,
                                       int mask) {
  prompt_.show(kBackgroundNotice);
  beginDomainAddition(domains, selected, mask);
}

// Entry 0 stands for all domains, so the list must not be empty. With three entries, selecting 0
// searches entries 1 and 2 in turn, and selecting 2 searches only that one. A domain that cannot
// be started ends the whole run; those before it are already done.
void MainLogic::addDomainsInForeground(const std::vector<std::string>& domains, int selected,
                                       int mask, const std::function<void()>& pump,
                                       const std::function<void(const std::string&)>& busy) {
  std::vector<std::string> chosen;
  if (selected == 0)
    chosen.assign(domains.begin() + 1, domains.end());
  else
    chosen.push_back(domains.at(selected));
  busy("Corvida Console is finding Computers...");
  for (const auto& domain : chosen) {
    if (selected == 0) busy("Corvida Console is finding Computers on domain '" + domain + "' ...");
    CvdThread* started = nullptr;
    if (!util_.addDomain(mask, started, domain)) {
      prompt_.show(kCouldNotStart);
      return;
    }
    ThreadPtr thread(started);
    WaitForThread(*thread, pump);
  }
}

void MainLogic::removeComputers(const std::vector<std::string>& names) {
  RemovalResult result;
  try {
    result = tables_.removeComputers(names);
  } catch (const db::DbError& error) {
    prompt_.show({kProgramTitle, error.what(), ui::Icon::Critical});
    return;
  }
  if (result.refused.empty()) return;
  // The wording depends on how many computers were requested, not on how many were refused; with a
  // single request the refused name is that computer.
  if (names.size() == 1)
    prompt_.show({kProgramTitle,
                  "One or more Corvida modules are active on '" + result.refused.front() +
                      "'.\rThis Computer cannot be removed.",
                  ui::Icon::Information});
  else
    prompt_.show({kProgramTitle,
                  "One or more Corvida modules were active on some Computers marked for "
                  "deletion.\rThese Computer were not removed.",
                  ui::Icon::Information});
}

void MainLogic::beginDomainAddition(const std::vector<std::string>& domains, int selected,
                                    int mask) {
  const bool all = selected == 0;
  // For three entries, selecting 0 gives two runs whose indexes 0 and 1 map to entries 1 and 2;
  // selecting 2 gives one run for entry 2. The function copies the list, so it does not depend on
  // the caller's vector, and returns null when the library does not start a thread.
  addDomains_.begin(all ? static_cast<int>(domains.size()) - 1 : 1, all,
                    [this, domains, selected, all, mask](int index) -> ThreadPtr {
                      CvdThread* thread = nullptr;
                      const std::string& domain = domains[all ? index + 1 : selected];
                      if (!util_.addDomain(mask, thread, domain)) return nullptr;
                      return ThreadPtr(thread);
                    });
}

void MainLogic::beginSubnetAddition(const std::string& subnet) {
  addSubnet_.begin(1, false, [this, subnet](int) -> ThreadPtr {
    CvdThread* thread = nullptr;
    if (!util_.addSubnet(thread, subnet)) return nullptr;
    return ThreadPtr(thread);
  });
}

// The result tells the caller whether to keep its timer running. A tick that is neither idle nor
// working is an end, so its message is shown once and the timer stops.
bool MainLogic::finishTick(BackgroundAddition::Tick tick) {
  switch (tick) {
    case BackgroundAddition::Tick::Idle:
      return false;
    case BackgroundAddition::Tick::Working:
      return true;
    default:
      prompt_.show(BackgroundEndMessage(tick));
      return false;
  }
}

bool MainLogic::tickAddDomains() {
  BackgroundAddition::Tick tick;
  try {
    tick = addDomains_.tick();
  } catch (const BindingError&) {
    // A binding error would otherwise leave the addition active, so it is released here, with a
    // pump that does nothing, and reported as failed.
    addDomains_.release([] {});
    tick = BackgroundAddition::Tick::Failed;
  }
  return finishTick(tick);
}

bool MainLogic::tickAddSubnet() {
  BackgroundAddition::Tick tick;
  try {
    tick = addSubnet_.tick();
  } catch (const BindingError&) {
    addSubnet_.release([] {});
    tick = BackgroundAddition::Tick::Failed;
  }
  return finishTick(tick);
}

// Waits for the update before letting go of it, unlike a change of mode, which drops it without
// waiting. The pump is called during the waits to keep the window alive.
void MainLogic::releaseThreads(const std::function<void()>& pump) {
  if (updateThread_) WaitForThread(*updateThread_, pump);
  updateThread_.reset();
  addDomains_.release(pump);
  addSubnet_.release(pump);
}

}  // namespace cvd::suite
