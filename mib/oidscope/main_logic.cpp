#include "mib/oidscope/main_logic.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "mib/oidscope/dump_lines.h"

namespace cvd::oidscope {

namespace fs = std::filesystem;

namespace {

// A dump reader's fields as the cells of one Details row.
template <auto Split>
std::optional<std::vector<std::string>> AsRows(const std::string& line) {
  auto fields = Split(line);
  if (!fields) return std::nullopt;
  return std::vector<std::string>(fields->begin(), fields->end());
}

// The Details list's columns for a list `w` twips wide.
std::vector<ListRows::Column> MibColumns(int w) {
  return {{"Identifier", w / 5 + 500}, {"Registration", w / 6}, {"Type", w / 6 - 500},
          {"Access", w / 6 - 500},     {"Status", w / 6 - 500}, {"Description", w / 6 + 250}};
}
std::vector<ListRows::Column> TrapColumns(int w) {
  return {{"Trap Name", w / 5 + 500},
          {"Enterprise Name", w / 5},
          {"Enterprise Oid", w / 5 - 500},
          {"Variables", w / 5 - 500},
          {"Description", w / 5 + 250}};
}

// The file's text; nothing when it cannot be read.
std::optional<std::string> ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Puts `text` in place of the file (removed when `text` is nothing), as a new file of the
// usual mode: another user's file is not written into, and a link put in its place is not
// followed. A file that cannot be written is left missing, which the compile reports.
void ReplaceFileText(const std::string& path, const std::optional<std::string>& text) {
  std::error_code ignored;
  fs::remove(path, ignored);
  if (!text) return;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  for (std::size_t done = 0; done < text->size();) {
    ssize_t written = ::write(fd, text->data() + done, text->size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
}

}  // namespace

MainLogic::MainLogic(OidForge& library, ui::Prompt& prompt, MainView& view, fs::path programFolder)
    : library_(library), prompt_(prompt), view_(view), folder_(std::move(programFolder)) {
  modules_.columns = {{"Modules", 0}};
  errors_.columns = {{"Compile Errors", 0}};
}

void MainLogic::message(const std::string& text, ui::Icon icon, std::string title) {
  prompt_.show({title.empty() ? kProgramTitle : std::move(title), text, icon, ui::Buttons::Ok});
}

bool MainLogic::refusedInTrapsView(const std::string& doing) {
  if (!trapsView_) return false;
  message("You are currently viewing Traps.\rTo " + doing +
              " please switch the view to Mibs by selecting [View | Mibs].",
          ui::Icon::Warning);
  return true;
}

bool MainLogic::ask(const std::string& text, std::string title) {
  return prompt_.show({title.empty() ? kProgramTitle : std::move(title), text, ui::Icon::Question,
                       ui::Buttons::YesNo}) == ui::Answer::Yes;
}

void MainLogic::load() {
  detailsSingleColumn("Details");
  // A backup left over from an interrupted recompile: the library puts it back only in place
  // of a store file that is missing or damaged, and deletes it.
  library_.restoreMibFile(file(kBackupFile));
  busy(true);
  if (loadStore()) listModules();
  trapsView_ = false;
  status_ = kReady;
  busy(false);
}

// Reads the store file into the library. A file that is there but cannot be read is
// reported once per load and is never overwritten afterwards; a missing one is a new store.
bool MainLogic::loadStore() {
  int status = library_.loadMibs(file(kStoreFile));
  std::error_code error;
  storeUnreadable_ = status != 0 && fs::exists(file(kStoreFile), error);
  if (storeUnreadable_) {
    message("The compiled MIBs in '" + file(kStoreFile) + "' could not be read (" +
                SaveStatusText(status) + ").\rThe file is left as it is and is not overwritten.",
            ui::Icon::Warning);
  }
  return status == 0;
}

void MainLogic::listModules() {
  modules_.clearRows();
  for (std::string name; library_.loadModules(name) == 1;) modules_.add(TrimBlanks(name));
  // A filled list view has its first row selected.
  if (!modules_.rows.empty()) modules_.selected = 0;
}

void MainLogic::detailsSingleColumn(std::string header) {
  details_.columns = {{std::move(header), view_.detailsWidth()}};
}

void MainLogic::focusModules() {
  if (modules_.rows.empty()) {
    if (splashPending_) view_.closeSplash();
    splashPending_ = false;
    return;
  }
  if (modules_.selected < 0) return;
  if (modules_.text(modules_.selected) == kAllTraps) return;
  if (splashPending_) view_.showSplash();
  showModule(modules_.selected);
  if (splashPending_) view_.closeSplash();
  splashPending_ = false;
}

void MainLogic::clickModule(int row) {
  if (row < 0 || row >= static_cast<int>(modules_.rows.size())) return;
  modules_.selected = row;
  if (modules_.text(row) == kAllTraps) return;
  showModule(row);
}

void MainLogic::showModule(int row) {
  const std::string& name = modules_.text(row);
  if (library_.dumpMibContents(file(kModuleDump), name) == 0) {
    showMibDetails();
    return;
  }
  detailsSingleColumn("Details of " + name);
  details_.clearRows();
  details_.add("Error: Could not retrive Mib details");
}

void MainLogic::showMibDetails() {
  showDump({kModuleDump, "Status: Displaying Mib details",
            "Details of " + (modules_.selected >= 0 ? modules_.text(modules_.selected) : ""),
            MibColumns(view_.detailsWidth()), AsRows<SplitNodeLine>,
            "Error: Could not display Mib details", true});
}

void MainLogic::showTrapDetails() {
  showDump({kTrapDump, "Status: Displaying Trap details", "Details of all traps.",
            TrapColumns(view_.detailsWidth()), AsRows<SplitTrapLine>,
            "Error: Could not display trap details", false});
}

// A dump that cannot be opened leaves the columns and the title as they were; a line that
// cannot be split ends the list with the failure's row.
void MainLogic::showDump(const DumpReading& dump) {
  busy(true);
  status_ = dump.status;
  auto fail = [&] {
    busy(false);
    if (dump.clearOnFail) details_.clearRows();
    details_.add(dump.failRow);
    status_ = kReady;
  };
  std::ifstream in(file(dump.file), std::ios::binary);
  if (!in) return fail();
  details_.clearRows();
  detailsTitle_ = dump.title;
  details_.columns = dump.columns;
  for (std::string line; std::getline(in, line);) {
    auto fields = dump.split(line);
    if (!fields) return fail();
    details_.rows.push_back(std::move(*fields));
  }
  status_ = kReady;
  busy(false);
}

void MainLogic::detailsResized() {
  const int w = view_.detailsWidth();
  std::vector<ListRows::Column> columns = details_.columns.size() == 6   ? MibColumns(w)
                                          : details_.columns.size() == 5 ? TrapColumns(w)
                                                                         : details_.columns;
  if (columns.size() == 1) columns[0].width = w;
  // The headers stay as they are (a single column keeps its "Details of ..." title).
  for (std::size_t i = 0; i < columns.size(); ++i) details_.columns[i].width = columns[i].width;
}

void MainLogic::showStatus(std::string text) {
  status_ = std::move(text);
  view_.showStatus(status_);
}

bool MainLogic::detailsCanOpen() const {
  return details_.selected >= 0 && details_.selected < static_cast<int>(details_.rows.size()) &&
         !details_.text(details_.selected).empty();
}

std::vector<std::string> MainLogic::selectedDetail() const {
  if (!detailsCanOpen()) return {};
  return details_.rows[details_.selected];
}

void MainLogic::viewMibs() {
  status_ = "Status: Loading Mibs view...";
  view_.repaint();
  busy(true);
  // Reading the file again would drop compiles and deletes not yet saved: the modules in
  // memory are listed instead.
  if (flags_.gChangesUnsaved) {
    listModules();
  } else {
    modules_.clearRows();
    if (loadStore()) listModules();
  }
  view_.repaint();
  focusModules();
  trapsView_ = false;
  status_ = kReady;
  searchText_.clear();
  busy(false);
}

void MainLogic::viewTraps() {
  status_ = "Status: Loading Traps view...";
  view_.repaint();
  busy(true);
  int result = library_.dumpTraps(file(kTrapDump));
  modules_.clearRows();
  modules_.add(kAllTraps);
  modules_.selected = 0;
  if (result != 0) {
    message("Error: Could not retrive trap details.", ui::Icon::Critical);
    status_ = kReady;
  } else {
    showTrapDetails();
  }
  trapsView_ = true;
  searchText_.clear();
  busy(false);
}

void MainLogic::compile() {
  if (refusedInTrapsView("compile MIBs")) return;
  status_ = "Status: Select a Mib file to proceed";
  view_.repaint();
  std::string chosen = view_.chooseMibFile(
      {"Open MIB file", "MIB files (*.mib, *.my)|*.Mib;*.My|All files (*.*)|*.*", gLastMibFolder_});
  if (chosen.empty()) {
    status_ = kReady;
    return;
  }
  std::size_t slash = chosen.rfind('/');
  if (slash != std::string::npos) gLastMibFolder_ = chosen.substr(0, slash);
  compileFile(chosen);
}

void MainLogic::compileFile(const std::string& mibFile) {
  status_ = "Status: Proceed?";
  busy(true);
  showStatus("Status: Compiling");
  // Another window compiling in this folder deletes and writes the definitions file and the
  // log there: each window runs its mosy in its turn, keeps what it wrote, and puts that back
  // in its next turn for the compile. No turn is held while a question is open.
  const std::string defFile = file(kDefinitionsFile);
  std::string module;
  bool recompile = false;
  MosyOutput ours;
  {
    CompileTurn turn(library_, folder_);
    if (!compileTurnTaken(turn.status)) return;
    int exitCode = library_.callMosy(mibFile, folder_.string());
    if (exitCode == -1) {
      turn.end();
      busy(false);
      prompt_.show({"Fatal Error", "Some files are missing from your installation.",
                    ui::Icon::Critical, ui::Buttons::Ok});
      status_ = "Status: Fatal error encountered while compiling";
      return;
    }
    if (exitCode != 0) {
      showCompileErrors();
      turn.end();
      busy(false);
      status_ = kReady;
      return;
    }
    std::error_code error;
    if (fs::file_size(defFile, error) == 0 || error) {
      turn.end();
      busy(false);
      status_ = kReady;
      return;
    }
    recompile = library_.checkMibFile(defFile, module) == 0;
    ours = {ReadFileText(defFile), ReadFileText(file(kCompileLog))};
  }

  bool yes = recompile
                 ? ask("Mib '" + module + "' already exists. Do you want to recompile this file.")
                 : ask("Do you want to compile '" + mibFile + "'", "Proceed?");
  if (!yes) {
    busy(false);
    status_ = kReady;
    return;
  }
  int status = 0;
  bool backupMade = false, kept = false;
  std::string latest;
  bool named = false;
  {
    CompileTurn turn(library_, folder_);
    if (!compileTurnTaken(turn.status)) return;
    ReplaceFileText(defFile, ours.definitions);
    ReplaceFileText(file(kCompileLog), ours.log);
    if (recompile) {
      backupMade = library_.saveMibFile(file(kStoreFile)) == 0;
      // The store in memory may hold compiles not yet saved, which the backup of the file
      // lacks: the library keeps a copy of it in this window's memory (no other window can
      // meet it), so that a failed recompile gives all of it back.
      kept = library_.keepStore() == 0;
      if (kept && library_.removeMib(module) == 0) removeModuleItem(module);
    }
    status = library_.compileFile(defFile);
    showCompileErrors();
    named = library_.getLatestCompiledMibName(defFile, latest) == 0;
  }
  showStatusRow(CompileStatusText(status));
  if (status != 0) {
    if (backupMade) library_.restoreMibFile(file(kBackupFile));  // may wait for another writer
    if (kept) library_.putBackKeptStore();
    busy(false);
    status_ = kReady;
    if (!recompile) return;
    // Said whatever became of the backup: another writer may have held the store's lock.
    message("Error during compilation. Please check the log.", ui::Icon::None);
  } else if (kept) {
    library_.dropKeptStore();
  }
  flags_.gModuleCompiled = flags_.gChangesUnsaved = true;
  listModules();
  errors_.add("Select save from menu or toolbar to save the added MIB to disk");
  errors_.add("");
  view_.repaint();
  if (named) selectModuleNamed(latest);
  focusModules();
  view_.repaint();
  busy(false);
  status_ = kReady;
  // The backup goes. The library puts it back only over a store file that went missing or was
  // damaged meanwhile, never over one that another writer saved.
  if (status == 0 && backupMade) library_.restoreMibFile(file(kBackupFile));
}

bool MainLogic::compileTurnTaken(int status) {
  if (status == 0) return true;
  busy(false);
  status_ = kReady;
  if (status == kStoreBusyStatus) {
    message("Another Mib Compiler is compiling in '" + folder_.string() +
                "'.\rCompile this file again when it has finished.",
            ui::Icon::Warning);
  } else {
    message("Mibs cannot be compiled in '" + folder_.string() + "': its lock file '" +
                file(kDefinitionsFile) + ".lock' cannot be opened.",
            ui::Icon::Critical);
  }
  return false;
}

void MainLogic::selectModuleNamed(const std::string& name) {
  for (std::size_t i = 0; i < modules_.rows.size(); ++i) {
    if (modules_.text(static_cast<int>(i)) != name) continue;
    modules_.selected = static_cast<int>(i);
    return;
  }
}

void MainLogic::showCompileErrors() {
  status_ = "Status: Displaying Errors";
  std::ifstream in(file(kCompileLog), std::ios::binary);
  if (!in) {
    errors_.add("Error in opening Error File!");
    status_ = kReady;
    return;
  }
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    errors_.add(line);
  }
  errors_.add(" ");
  status_ = kReady;
}

void MainLogic::showStatusRow(const std::string& text) {
  status_ = "Status: Displaying Errors";
  if (!errors_.rows.empty() && errors_.rows.back()[0].empty()) errors_.rows.pop_back();
  errors_.add(text);
  errors_.add(" ");
  status_ = kReady;
}

void MainLogic::removeModuleItem(const std::string& name) {
  auto found = std::find_if(modules_.rows.begin(), modules_.rows.end(),
                            [&](const auto& row) { return row[0] == name; });
  if (found == modules_.rows.end()) return;
  modules_.rows.erase(found);
  modules_.selected = -1;
}

void MainLogic::save() {
  if (refusedInTrapsView("compile and save MIBs")) return;
  busy(true);
  showStatus("Status: Saving");
  // A damaged store moved away is damaged no more: the save writes a new one.
  std::error_code error;
  if (storeUnreadable_ && !fs::exists(file(kStoreFile), error)) storeUnreadable_ = false;
  if (storeUnreadable_) {
    busy(false);
    message("The compiled MIBs in '" + file(kStoreFile) +
                "' could not be read, so they are not overwritten.\rMove the file away and "
                "choose [View | Mibs] to start a new store.",
            ui::Icon::Warning);
  } else if (flags_.gModuleCompiled || flags_.gModuleDeleted) {
    int status = library_.saveMibs(file(kStoreFile));
    if (status == kStoreChangedStatus) {
      busy(false);
      offerReload();
    } else if (status == kStoreBusyStatus) {
      // Another program is saving the store file: the changes stay to be saved again.
      busy(false);
      message("The compiled MIBs in '" + file(kStoreFile) +
                  "' are being saved by another program, so they are not overwritten now.\rSave "
                  "again in a moment.",
              ui::Icon::Warning);
    } else {
      if (!errors_.rows.empty()) showStatusRow(SaveStatusText(status));
      // A save that failed leaves the changes to be saved again.
      if (status == 0) flags_ = {};
    }
  } else {
    busy(false);
    message("No changes made after the last save.", ui::Icon::Warning);
  }
  status_ = kReady;
  busy(false);
}

// Another program (a second window, another user, a program that compiles with mosy) saved
// the store file after this window read it: saving over it would drop the modules it added.
// The file stays as it is; the user may read it again and repeat the compiles and deletes.
void MainLogic::offerReload() {
  if (!ask("The compiled MIBs in '" + file(kStoreFile) +
           "' were changed by another program since they were loaded, so they are not "
           "overwritten.\rDo you want to load them again? The MIBs compiled or deleted since "
           "the last save are then dropped; compile or delete them again and save.")) {
    return;
  }
  busy(true);
  modules_.clearRows();
  if (loadStore()) listModules();
  flags_ = {};
  focusModules();
  busy(false);
}

void MainLogic::remove() {
  if (refusedInTrapsView("delete MIBs")) return;
  if (modules_.selected < 0) {
    message("No MIB selected.", ui::Icon::Warning);
    return;
  }
  const std::string name = modules_.text(modules_.selected);
  if (!ask("Are you sure you want to delete Mib: " + name)) return;
  busy(true);
  int result = library_.removeMib(name);
  busy(false);
  if (result != 0) {
    message("Unable to delete Mib: " + name, ui::Icon::Warning);
    return;
  }
  message("Mib '" + name + "' deleted succesfully.", ui::Icon::Information);
  flags_.gModuleDeleted = flags_.gChangesUnsaved = true;
  int row = modules_.selected;
  modules_.rows.erase(modules_.rows.begin() + row);
  modules_.selected = std::min(row, static_cast<int>(modules_.rows.size()) - 1);
  focusModules();
}

bool MainLogic::queryClose() {
  showStatus("Status: Exiting");
  if (!flags_.gChangesUnsaved) return true;
  if (!ask("You have made changes (compiled or deleted MIB(s)) after the last save "
           "operation.\rDo you want to save and exit?",
           "Save?"))
    return true;
  save();
  if (!flags_.gChangesUnsaved) return true;
  status_ = "Status: Exiting";
  return false;
}

void MainLogic::help() {
  showStatus("Status: Help");
  prompt_.show({"Help",
                "Mib Compiler\rINTRODUCTION\rCompile SNMP MIBs.\r\rUSAGE\r"
                "Use the 'New' toolbar button or [File | New] to select the Mib file to "
                "compile.\r"
                "Use the 'Save' toolbar button or [File | Save] to save the added Mibs to "
                "disk.\r"
                "Use the 'Find' toolbar button or [Tools] to search for Module Names, Oids, "
                "Identifiers or Trap Names.\r"
                "Use [View] or the keyboard shortcuts 'Ctrl + M' and 'Ctrl + T' to switch "
                "between modules and traps.\r\rFEATURES\r"
                "Double clicking on a node under details displays it's information.\r"
                "You can compile multiple Mibs, in a single session, without the need to save "
                "after every compile.\r\r\r"
                "Please route your queries to the contact address given in the 'About' box.",
                ui::Icon::Information, ui::Buttons::Ok});
  status_ = kReady;
}

}  // namespace cvd::oidscope
