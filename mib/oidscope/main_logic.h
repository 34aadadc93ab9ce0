// What the MIB compiler window's main window (frmMain) holds and does, free of any window:
// the module list, the Details list and the Compile Errors list as rows of text, the status
// line, the view (Mibs or Traps), the change flags, and every command of its menus. The
// store lives in the library (OidForge); the files it writes lie in the program folder.
// The widget shows the state after each command and answers the MainView's requests.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mib/oidscope/oidforge_library.h"
#include "mib/oidscope/scope_texts.h"
#include "ui/prompt.h"

namespace cvd::oidscope {

// One list view in report mode: its columns (header and width in twips), rows of cells and
// the selected row (-1 none).
struct ListRows {
  struct Column {
    std::string header;
    int width = 0;
    bool operator==(const Column&) const = default;
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  int selected = -1;

  void clearRows() {
    rows.clear();
    selected = -1;
  }
  void add(std::string text) { rows.push_back({std::move(text)}); }
  const std::string& text(int row) const { return rows[row][0]; }
};

// The open-file dialog of File > New.
struct FileRequest {
  std::string title;
  std::string filter;
  std::string initialFolder;
};

// The Find dialog: what it offers when it opens and what it gives back.
enum FindOption { kFindModules = 1, kFindOid = 2, kFindId = 3, kFindTraps = 4 };
struct FindRequest {
  bool trapsView = false;
  int option = kFindModules;
  std::string text;
};
struct FindAnswer {
  int option = kFindModules;
  std::string text;  // empty: cancelled
};

// What the logic needs of its window.
class MainView {
 public:
  virtual ~MainView() = default;
  // The hourglass pointer on the window and its controls, or the normal one.
  virtual void setBusy(bool busy) = 0;
  // Shows the state as it now stands and lets pending window messages run once.
  virtual void repaint() = 0;
  // The Details list's width in twips, for its columns.
  virtual int detailsWidth() const = 0;
  // The status line now, before a box, a dialog or a long step that follows.
  virtual void showStatus(const std::string& text) = 0;
  virtual void showSplash() = 0;
  virtual void closeSplash() = 0;
  // The chosen path; empty when cancelled.
  virtual std::string chooseMibFile(const FileRequest& request) = 0;
  virtual FindAnswer runFind(const FindRequest& request) = 0;
};

// The change flags: what a save writes, and what the close question asks about.
struct ChangeFlags {
  bool gModuleCompiled = false;
  bool gModuleDeleted = false;
  bool gChangesUnsaved = false;
  bool operator==(const ChangeFlags&) const = default;
};

class MainLogic {
 public:
  MainLogic(OidForge& library, ui::Prompt& prompt, MainView& view,
            std::filesystem::path programFolder);

  // Start-up after the window's placement: puts a left-over backup back, loads the store,
  // lists its modules; the Mibs view.
  void load();
  // Start-up once the window shows: the splash stays until the module list first has the
  // focus.
  void shown() { splashPending_ = true; }

  // The focus rule of the module list: shows the selected module's nodes (and closes the
  // splash). A click on a row: that row's nodes.
  void focusModules();
  void selectModule(int row) { modules_.selected = row; }
  void clickModule(int row);
  void selectDetail(int row) { details_.selected = row; }
  // True when the selected Details row may be shown in the properties dialog.
  bool detailsCanOpen() const;

  void viewMibs();
  void viewTraps();
  // The Details list changed its width: its columns take their shares of the new width.
  void detailsResized();

  void compile();  // File > New
  void save();     // File > Save
  void remove();   // File > Delete
  // The close question: true when the window may close.
  bool queryClose();

  void find();      // Tools > Find
  void findNext();  // Tools > Find Next
  void help();      // Help > Contents
  void setStatus(std::string text) { status_ = std::move(text); }

  // Runs one command; a library that cannot be found is described in a message box.
  template <typename Command>
  void guarded(Command command);

  const ListRows& modules() const { return modules_; }
  const ListRows& details() const { return details_; }
  const ListRows& errors() const { return errors_; }
  const std::string& detailsTitle() const { return detailsTitle_; }
  const std::string& status() const { return status_; }
  bool trapsView() const { return trapsView_; }
  const ChangeFlags& flags() const { return flags_; }
  const std::string& lastMibFolder() const { return gLastMibFolder_; }
  const std::string& searchText() const { return searchText_; }
  const std::filesystem::path& programFolder() const { return folder_; }
  // Texts of the Details list's selected row (empty when none).
  std::vector<std::string> selectedDetail() const;

 private:
  std::string file(const char* name) const { return (folder_ / name).string(); }
  void busy(bool on) { view_.setBusy(on); }
  void message(const std::string& text, ui::Icon icon, std::string title = {});
  bool ask(const std::string& text, std::string title = {});
  // In the Traps view a command that changes the store says so and is not run.
  bool refusedInTrapsView(const std::string& doing);

  // Sets the status line and shows it at once.
  void showStatus(std::string text);
  bool loadStore();
  void listModules();
  void detailsSingleColumn(std::string header);
  void showModule(int row);
  void showMibDetails();
  void showTrapDetails();
  // One of the library's text dumps read into the Details list, a row per line.
  struct DumpReading {
    const char* file;
    const char* status;
    std::string title;
    std::vector<ListRows::Column> columns;
    std::function<std::optional<std::vector<std::string>>(const std::string&)> split;
    const char* failRow;
    bool clearOnFail;  // the rows read before a failure go, or stay above its row
  };
  void showDump(const DumpReading& dump);

  void compileFile(const std::string& mibFile);
  // The window's turn for mosy's run or its compile, taken while this lives.
  struct CompileTurn {
    CompileTurn(OidForge& library, const std::filesystem::path& folder)
        : library(library), status(library.beginCompile(folder.string())) {}
    ~CompileTurn() { end(); }
    CompileTurn(const CompileTurn&) = delete;
    CompileTurn& operator=(const CompileTurn&) = delete;
    void end() {
      if (status == 0) library.endCompile();
      status = -1;
    }
    OidForge& library;
    int status;
  };
  // What this window's mosy run left in the folder (nothing: no such file).
  struct MosyOutput {
    std::optional<std::string> definitions, log;
  };
  // True when the turn was taken; otherwise says why not, and the compile ends.
  bool compileTurnTaken(int status);
  void showCompileErrors();
  void showStatusRow(const std::string& text);
  // The store file changed behind the window: offers to read it again, dropping the changes.
  void offerReload();
  void removeModuleItem(const std::string& name);
  void selectModuleNamed(const std::string& name);

  void search(bool fromTop);
  void listScan(ListRows& list, bool modules, const std::string& lower);
  bool oidSearch();
  void idSearch(const std::string& text, bool restart, bool partial);
  void showFoundNode(const FoundNode& found);

  OidForge& library_;
  ui::Prompt& prompt_;
  MainView& view_;
  std::filesystem::path folder_;

  ListRows modules_;
  ListRows details_;
  ListRows errors_;
  std::string detailsTitle_ = "Details";
  std::string status_;
  bool trapsView_ = false;
  bool splashPending_ = false;
  ChangeFlags flags_;
  std::string gLastMibFolder_;
  // The store file could not be read when it was last loaded: it is never overwritten.
  bool storeUnreadable_ = false;

  std::string searchText_;
  int searchOption_ = kFindModules;
  std::string lastOidNode_;
};

template <typename Command>
void MainLogic::guarded(Command command) {
  try {
    command();
  } catch (const OidForgeMissing& missing) {
    busy(false);
    message(missing.what(), ui::Icon::Critical);
    status_ = kReady;
  }
}

}  // namespace cvd::oidscope
