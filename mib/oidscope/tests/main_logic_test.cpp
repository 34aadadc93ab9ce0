// The main window's logic without a window, on the real library and mosy in a program folder
// of its own: compile, recompile, save and delete with their flags and files, the views, the
// bad inputs, and the searches.
#include "mib/oidscope/main_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "mib/oidscope/tests/scope_fixture.h"

namespace cvd::oidscope::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class FakeView : public MainView {
 public:
  void setBusy(bool busy) override { busy_ = busy; }
  void repaint() override {}
  int detailsWidth() const override { return 7935; }
  void showStatus(const std::string&) override {}
  void showSplash() override { ++splashShown; }
  void closeSplash() override { ++splashClosed; }
  std::string chooseMibFile(const FileRequest& request) override {
    requests.push_back(request);
    std::string file = files.empty() ? "" : files.front();
    if (!files.empty()) files.pop_front();
    return file;
  }
  FindAnswer runFind(const FindRequest& request) override {
    finds.push_back(request);
    FindAnswer answer = answers.empty() ? FindAnswer{} : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }

  bool busy_ = false;
  int splashShown = 0, splashClosed = 0;
  std::deque<std::string> files;
  std::vector<FileRequest> requests;
  std::deque<FindAnswer> answers;
  std::vector<FindRequest> finds;
};

// The library as the window binds it. A test may let a second window act while a compile is
// about to run or has just run (a recompile's backup stands then), or answer the next saves
// and put-backs of the backup itself.
class Library : public BoundOidForge {
 public:
  using BoundOidForge::BoundOidForge;
  int compileFile(const std::string& defFile) override {
    if (beforeCompile) std::exchange(beforeCompile, {})();
    int status = BoundOidForge::compileFile(defFile);
    if (afterCompile) std::exchange(afterCompile, {})();
    return status;
  }
  int saveMibs(const std::string& storeFile) override {
    return saveAnswer ? *saveAnswer : BoundOidForge::saveMibs(storeFile);
  }
  int restoreMibFile(const std::string& backupFile) override {
    return restoreAnswer ? *restoreAnswer : BoundOidForge::restoreMibFile(backupFile);
  }
  // The next turns' answers, where another window is not to be waited for.
  int beginCompile(const std::string& folder) override {
    int answer = 0;
    if (!turnAnswers.empty()) answer = turnAnswers.front(), turnAnswers.pop_front();
    return answer != 0 ? answer : BoundOidForge::beginCompile(folder);
  }
  std::deque<int> turnAnswers;
  std::function<void()> beforeCompile, afterCompile;
  std::optional<int> saveAnswer, restoreAnswer;
};

// Answers No to every question: the restart of the services after a save, in another window.
class AnswersNo : public ui::Prompt {
 public:
  Answer show(const Message&) override { return Answer::No; }
  std::optional<std::string> input(const ui::InputRequest&) override { return std::nullopt; }
};

// Runs `work` in a second window: a process of its own, a copy of this one with the library's
// store as this window holds it, bound by a library object of its own. Fails the test unless
// `work` says it succeeded.
void InAnotherWindow(const std::function<bool(OidForge&)>& work) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AnswersNo prompt;
    BoundOidForge library(prompt, OIDFORGE_LIBRARY);
    _exit(work(library) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A second window beside this one: a process of its own, forked from this test, that runs
// `work` (which opens its own window on the program folder). `work` may stop at pause() until
// the test lets it go on; the process ends with status 0 when no expectation failed in it.
class SecondWindow {
 public:
  explicit SecondWindow(const std::function<void(SecondWindow&)>& work) {
    int paused[2], goOn[2];
    if (pipe(paused) != 0 || pipe(goOn) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ == 0) {
      ::close(paused[0]);
      ::close(goOn[1]);
      paused_ = paused[1];
      goOn_ = goOn[0];
      work(*this);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(paused[1]);
    ::close(goOn[0]);
    paused_ = paused[0];
    goOn_ = goOn[1];
  }
  ~SecondWindow() {
    finish();
    ::close(paused_);
  }
  SecondWindow(const SecondWindow&) = delete;
  SecondWindow& operator=(const SecondWindow&) = delete;

  // In the second window: tells the test that it stands here, and waits until it may go on.
  void pause() {
    char byte = 1;
    if (::write(paused_, &byte, 1) != 1 || ::read(goOn_, &byte, 1) < 0) _exit(2);
  }
  // In the test: true once the second window stands at its pause, false when it ended before.
  bool paused() {
    char byte = 0;
    return ::read(paused_, &byte, 1) == 1;
  }
  void goOn() {
    char byte = 1;
    if (::write(goOn_, &byte, 1) != 1) ADD_FAILURE() << "the second window is gone";
  }
  // Lets the second window go on from its pause, if it stands there, and waits for it to end:
  // true when everything in it went as expected.
  bool finish() {
    if (goOn_ >= 0) ::close(goOn_);
    goOn_ = -1;
    if (child_ > 0) {
      int status = 0;
      ok_ = waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      child_ = -1;
    }
    return ok_;
  }

 private:
  pid_t child_ = -1;
  int paused_ = -1, goOn_ = -1;
  bool ok_ = false;
};

// The window's prompt: the scripted answers, and what happens elsewhere while the next box is
// open (it runs before the box is answered).
class BoxOpen : public ui::Prompt {
 public:
  explicit BoxOpen(ui::testing::ScriptedPrompt& answers) : answers_(answers) {}
  Answer show(const Message& message) override {
    if (meanwhile) std::exchange(meanwhile, {})();
    return answers_.show(message);
  }
  std::optional<std::string> input(const ui::InputRequest& request) override {
    return answers_.input(request);
  }
  std::function<void()> meanwhile;

 private:
  ui::testing::ScriptedPrompt& answers_;
};

// A second module of its own, beside the window's test module.
constexpr char kBetaMib[] = R"(CVD-BETA-MIB DEFINITIONS ::= BEGIN
IMPORTS MODULE-IDENTITY, OBJECT-TYPE, Integer32, enterprises FROM SNMPv2-SMI;

cvdBeta MODULE-IDENTITY
    LAST-UPDATED "202612140000Z"
    ORGANIZATION "Test"
    CONTACT-INFO "Test"
    DESCRIPTION "Another window's module."
    ::= { enterprises 32473 91 }

cvdBetaCount OBJECT-TYPE
    SYNTAX Integer32
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "How many there are."
    ::= { cvdBeta 1 }

END
)";

std::vector<std::string> Names(const ListRows& list) {
  std::vector<std::string> names;
  for (const auto& row : list.rows) names.push_back(row[0]);
  return names;
}

const Message kCompileError{"Mib Compiler", "Error during compilation. Please check the log.",
                            Icon::None};

Message StoreChanged(const fs::path& store) {
  return {"Mib Compiler",
          "The compiled MIBs in '" + store.string() +
              "' were changed by another program since they were loaded, so they are not "
              "overwritten.\rDo you want to load them again? The MIBs compiled or deleted since "
              "the last save are then dropped; compile or delete them again and save.",
          Icon::Question, Buttons::YesNo};
}

class MainLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ScopeFolder::Base("SNMPv2-SMI")))
      GTEST_SKIP() << "IETF base modules missing; run scripts/install-deps";
  }
  void TearDown() override { prompt.verify(); }

  // A new module through File > New, answered Yes.
  void compileNew(const std::string& file) {
    view.files.push_back(file);
    prompt.expect(ScopeFolder::Proceed(file), Answer::Yes);
    logic->compile();
  }
  void compileBase(const std::vector<std::string>& modules) {
    for (const std::string& module : modules) compileNew(ScopeFolder::Base(module));
  }
  std::vector<std::string> modules() const {
    std::vector<std::string> names;
    for (const auto& row : logic->modules().rows) names.push_back(row[0]);
    return names;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> rows;
    for (const auto& row : logic->errors().rows) rows.push_back(row[0]);
    return rows;
  }
  void saveAnsweringNo() {
    prompt.expect(ScopeFolder::Restart(), Answer::No);
    logic->save();
  }
  // The window loaded, the base module and the test module compiled and saved: the test
  // module's file, and its file that the store's compiler refuses.
  struct ScopeFiles {
    std::string good, broken;
  };
  ScopeFiles savedScope() {
    logic->load();
    compileBase({"SNMPv2-SMI"});
    ScopeFiles files{folder.write("scope.mib", kScopeMib),
                     folder.write("scope-broken.mib", kScopeMib)};
    compileNew(files.good);
    saveAnsweringNo();
    return files;
  }
  // A fresh start of the window on the same folder.
  void restart() {
    logic.reset();
    library.reset();
    library = std::make_unique<Library>(prompt, OIDFORGE_LIBRARY);
    logic = std::make_unique<MainLogic>(*library, boxes, view, folder.folder());
    logic->load();
  }

  ScopeFolder folder;
  ui::testing::ScriptedPrompt prompt;
  BoxOpen boxes{prompt};
  FakeView view;
  std::unique_ptr<Library> library = std::make_unique<Library>(prompt, OIDFORGE_LIBRARY);
  std::unique_ptr<MainLogic> logic =
      std::make_unique<MainLogic>(*library, boxes, view, folder.folder());
};

TEST_F(MainLogicTest, CompileSaveAndStartAgain) {
  logic->load();
  EXPECT_TRUE(modules().empty());
  EXPECT_EQ(logic->details().columns, (std::vector<ListRows::Column>{{"Details", 7935}}));

  compileBase({"SNMPv2-SMI"});
  const std::string mib = folder.write("scope.mib", kScopeMib);
  compileNew(mib);
  EXPECT_EQ(logic->status(), "Status: Ready");
  EXPECT_EQ(view.requests.back().title, "Open MIB file");
  // Each open-file dialog starts in the folder of the file chosen last.
  EXPECT_EQ(view.requests.back().initialFolder, fs::path(ScopeFolder::Base("X")).parent_path());
  EXPECT_EQ(logic->lastMibFolder(), fs::path(mib).parent_path().string());
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  // The compiled module is selected and its nodes shown.
  EXPECT_EQ(logic->modules().selected, 1);
  EXPECT_EQ(logic->detailsTitle(), "Details of CVD-SCOPE-MIB");
  ASSERT_FALSE(logic->details().rows.empty());
  EXPECT_THAT(logic->details().rows,
              Contains(ElementsAre("cvdScopeLevel ", "cvdScopeObjects.1 ", "integer ", "read-only ",
                                   "current ", "How high the level stands.")));
  EXPECT_THAT(logic->details().rows, Contains(Contains("cvdScopeAlarm ")));
  EXPECT_EQ(logic->flags(), (ChangeFlags{true, false, true}));
  std::vector<std::string> log = errors();
  ASSERT_GE(log.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(log.end() - 4, log.end()),
              ElementsAre("Compilation successful", " ",
                          "Select save from menu or toolbar to save the added MIB to disk", ""));
  EXPECT_FALSE(fs::exists(folder.store()));

  saveAnsweringNo();
  EXPECT_EQ(logic->flags(), ChangeFlags{});
  log = errors();
  EXPECT_THAT(std::vector<std::string>(log.end() - 3, log.end()),
              ElementsAre("Select save from menu or toolbar to save the added MIB to disk",
                          "Saved successfully", " "));
  ASSERT_TRUE(fs::exists(folder.store()));

  // Nothing changed since: the library is not called.
  prompt.expect({"Mib Compiler", "No changes made after the last save.", Icon::Warning});
  logic->save();

  restart();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  // The traps view lists the notification.
  logic->viewTraps();
  EXPECT_TRUE(logic->trapsView());
  EXPECT_THAT(modules(), ElementsAre("All Traps"));
  ASSERT_EQ(logic->details().rows.size(), 1u);
  EXPECT_EQ(logic->details().rows[0][0], "cvdScopeAlarm ");
  EXPECT_EQ(logic->details().rows[0][3], " (cvdScopeLevel)");
  EXPECT_EQ(logic->detailsTitle(), "Details of all traps.");
}

TEST_F(MainLogicTest, AFailedRecompileGivesTheModuleBackAndSavesNothingBroken) {
  logic->load();
  compileBase({"SNMPv2-SMI"});
  const std::string good = folder.write("scope.mib", kScopeMib);
  compileNew(good);

  // Before the first save there is no store file to back up and to put back: the log tells
  // of the failure, and so does the box.
  const std::string broken = folder.write("scope-broken.mib", kScopeMib);
  view.files.push_back(broken);
  prompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
  prompt.expect(kCompileError);
  logic->compile();
  EXPECT_THAT(errors(), Contains(StartsWith("Error")));
  EXPECT_FALSE(fs::exists(folder.store()));
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  EXPECT_EQ(logic->status(), "Status: Ready");

  saveAnsweringNo();
  const std::string onDisk = ScopeFolder::Read(folder.store());

  // A second good module not yet saved, then the broken recompile.
  compileBase({"SNMPv2-TC"});
  view.files.push_back(broken);
  prompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
  prompt.expect(kCompileError);
  logic->compile();
  EXPECT_THAT(errors(), Contains(StartsWith("Error")));
  EXPECT_EQ(ScopeFolder::Read(folder.store()), onDisk);
  EXPECT_FALSE(fs::exists(folder.folder() / "mymibs.bak"));
  EXPECT_FALSE(fs::exists(folder.folder() / "mymibs.undo"));
  // Every module is back, the unsaved one too.
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB", "SNMPv2-TC"));

  // The backup cannot be dealt with (another writer held the store's lock for the whole
  // wait, so the library keeps it): the compile error is said all the same, and the modules
  // come back as before.
  library->restoreAnswer = 1;
  view.files.push_back(broken);
  prompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
  prompt.expect(kCompileError);
  logic->compile();
  library->restoreAnswer.reset();
  EXPECT_EQ(ScopeFolder::Read(folder.store()), onDisk);
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB", "SNMPv2-TC"));
  fs::remove(folder.folder() / "mymibs.bak");

  // Yes at exit saves the store as it stands: the good module stays on disk.
  prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
  prompt.expect(ScopeFolder::Restart(), Answer::No);
  EXPECT_TRUE(logic->queryClose());
  restart();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB", "SNMPv2-TC"));
  logic->clickModule(1);
  EXPECT_THAT(logic->details().rows, Contains(Contains("cvdScopeLevel ")));
}

TEST_F(MainLogicTest, BadInputLeavesTheStoreAsItWas) {
  logic->load();
  compileBase({"SNMPv2-SMI"});
  saveAnsweringNo();
  const std::string onDisk = ScopeFolder::Read(folder.store());

  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not a mib", "This is a shopping list.\nEggs\nMilk\n"},
      {"missing import",
       "CVD-ORPHAN-MIB DEFINITIONS ::= BEGIN\nIMPORTS OBJECT-TYPE, enterprises FROM "
       "SNMPv2-SMI\n        CvdThing FROM CVD-NOWHERE-MIB;\ncvdOrphan OBJECT-TYPE\n    SYNTAX "
       "CvdThing\n    MAX-ACCESS read-only\n    STATUS current\n    DESCRIPTION \"x\"\n    ::= "
       "{ enterprises 32473 96 }\nEND\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = errors().size();
    view.files.push_back(folder.write(std::string(c.name) + ".mib", c.text));
    logic->compile();  // mosy refuses it: its log, no question
    const std::vector<std::string> all = errors();
    std::vector<std::string> added(all.begin() + before, all.end());
    EXPECT_THAT(added, Contains(StartsWith("Error")));
    EXPECT_EQ(logic->status(), "Status: Ready");
    EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI"));
    EXPECT_EQ(logic->flags(), ChangeFlags{});
    EXPECT_EQ(ScopeFolder::Read(folder.store()), onDisk);
  }

  // mosy missing from the program folder.
  fs::remove(folder.folder() / "mosy");
  view.files.push_back(ScopeFolder::Base("SNMPv2-TC"));
  prompt.expect({"Fatal Error", "Some files are missing from your installation.", Icon::Critical});
  logic->compile();
  EXPECT_EQ(logic->status(), "Status: Fatal error encountered while compiling");
}

// A store file that cannot be read is said so when loaded and never overwritten; once it is
// moved away, as the message advises, Save and the close question's Yes write a new one.
TEST_F(MainLogicTest, ADamagedStoreIsKeptUntilItIsMovedAway) {
  std::ofstream(folder.store(), std::ios::binary) << "MIBS but not a store";
  const std::string damaged = ScopeFolder::Read(folder.store());
  const Message unreadable{"Mib Compiler",
                           "The compiled MIBs in '" + folder.store().string() +
                               "' could not be read (Reading from file failed).\rThe file is left "
                               "as it is and is not overwritten.",
                           Icon::Warning};
  const Message notOverwritten{"Mib Compiler",
                               "The compiled MIBs in '" + folder.store().string() +
                                   "' could not be read, so they are not overwritten.\rMove the "
                                   "file away and choose [View | Mibs] to start a new store.",
                               Icon::Warning};
  prompt.expect(unreadable);
  logic->load();
  EXPECT_TRUE(modules().empty());
  compileNew(ScopeFolder::Base("SNMPv2-SMI"));
  prompt.expect(notOverwritten);
  logic->save();
  EXPECT_EQ(ScopeFolder::Read(folder.store()), damaged);
  EXPECT_TRUE(logic->flags().gChangesUnsaved);
  // Yes at the close cannot save over it: the window stays with its compiles.
  prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
  prompt.expect(notOverwritten);
  EXPECT_FALSE(logic->queryClose());
  EXPECT_EQ(ScopeFolder::Read(folder.store()), damaged);

  // Moved away: View > Mibs keeps the compile in memory, and Save writes a new store.
  fs::rename(folder.store(), folder.folder() / "mymibs.damaged");
  logic->viewMibs();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI"));
  saveAnsweringNo();
  EXPECT_EQ(logic->flags(), ChangeFlags{});
  restart();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI"));

  // Damaged again and moved away while compiles wait: the close question's Yes saves them.
  fs::rename(folder.folder() / "mymibs.damaged", folder.store());
  prompt.expect(unreadable);
  restart();
  compileNew(ScopeFolder::Base("SNMPv2-SMI"));
  fs::remove(folder.store());
  prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
  prompt.expect(ScopeFolder::Restart(), Answer::No);
  EXPECT_TRUE(logic->queryClose());
  restart();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI"));
}

TEST_F(MainLogicTest, DeleteAndViewsKeepUnsavedChanges) {
  logic->load();
  compileBase({"SNMPv2-SMI", "SNMPv2-TC"});
  saveAnsweringNo();

  logic->selectModule(1);
  prompt.expect({"Mib Compiler", "Are you sure you want to delete Mib: SNMPv2-TC", Icon::Question,
                 Buttons::YesNo},
                Answer::Yes);
  prompt.expect({"Mib Compiler", "Mib 'SNMPv2-TC' deleted succesfully.", Icon::Information});
  logic->remove();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI"));
  EXPECT_EQ(logic->flags(), (ChangeFlags{false, true, true}));

  // Switching views does not read the file again over the unsaved delete.
  prompt.expect({"Mib Compiler", "Error: Could not retrive trap details.", Icon::Critical});
  logic->viewTraps();  // these modules hold no traps
  // Each command that changes the store refuses, and the status stays.
  const std::string status = logic->status();
  struct Refusal {
    void (MainLogic::*command)();
    const char* doing;
  } refusals[] = {{&MainLogic::compile, "compile MIBs"},
                  {&MainLogic::save, "compile and save MIBs"},
                  {&MainLogic::remove, "delete MIBs"}};
  for (const Refusal& r : refusals) {
    prompt.expect({"Mib Compiler",
                   std::string("You are currently viewing Traps.\rTo ") + r.doing +
                       " please switch the view to Mibs by selecting [View | Mibs].",
                   Icon::Warning});
    (logic.get()->*r.command)();
    EXPECT_EQ(logic->status(), status) << r.doing;
  }
  EXPECT_TRUE(view.requests.size() == 2u);  // no open-file dialog in the Traps view
  logic->viewMibs();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI"));

  // A save that fails keeps the changes to be saved (the folder is not writable).
  fs::permissions(folder.folder(), fs::perms::owner_write, fs::perm_options::remove);
  if (::access(folder.folder().c_str(), W_OK) != 0) {
    logic->save();
    EXPECT_EQ(errors().back(), " ");
    EXPECT_EQ(errors()[errors().size() - 2], "File not accessible");
    EXPECT_TRUE(logic->flags().gChangesUnsaved);
    prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
    EXPECT_FALSE(logic->queryClose());
    EXPECT_EQ(logic->status(), "Status: Exiting");
  }
  fs::permissions(folder.folder(), fs::perms::owner_write, fs::perm_options::add);

  prompt.expect({"Mib Compiler", "No MIB selected.", Icon::Warning});
  logic->selectModule(-1);
  logic->remove();
  prompt.expect(ScopeFolder::SaveAndExit(), Answer::No);
  EXPECT_TRUE(logic->queryClose());
}

TEST_F(MainLogicTest, AStoreSavedByAnotherWindowIsNotOverwritten) {
  logic->load();
  compileBase({"SNMPv2-SMI"});
  saveAnsweringNo();
  InAnotherWindow([&](OidForge& theirs) {
    return theirs.callMosy(ScopeFolder::Base("SNMPv2-TC"), folder.folder().string()) == 0 &&
           theirs.compileFile((folder.folder() / "mymibs.def").string()) == 0 &&
           theirs.saveMibs(folder.store().string()) == 0;
  });
  const std::string theirs = ScopeFolder::Read(folder.store());

  compileNew(folder.write("scope.mib", kScopeMib));
  const Message changed = StoreChanged(folder.store());
  // No: nothing changes, neither the file nor the window; the close cannot save either.
  prompt.expect(changed, Answer::No);
  logic->save();
  EXPECT_EQ(ScopeFolder::Read(folder.store()), theirs);
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  EXPECT_EQ(logic->flags(), (ChangeFlags{true, false, true}));
  EXPECT_NE(errors().back(), "Saved successfully");
  prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
  prompt.expect(changed, Answer::No);
  EXPECT_FALSE(logic->queryClose());
  EXPECT_EQ(ScopeFolder::Read(folder.store()), theirs);

  // Yes: the file is read again; the compile done once more is saved beside theirs.
  prompt.expect(changed, Answer::Yes);
  logic->save();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "SNMPv2-TC"));
  EXPECT_EQ(logic->flags(), ChangeFlags{});
  compileNew(folder.write("scope.mib", kScopeMib));
  saveAnsweringNo();
  restart();
  EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "SNMPv2-TC", "CVD-SCOPE-MIB"));
}

// A second window deletes a module and saves while this window recompiles another. Whether
// the recompile succeeds or fails, its end leaves the other window's save as it is (so that
// window's next save goes through), and this window's save says the file changed.
TEST_F(MainLogicTest, ASaveByAnotherWindowDuringARecompileIsKept) {
  logic->load();
  compileBase({"SNMPv2-SMI"});
  compileNew(folder.write("scope.mib", kScopeMib));
  const fs::path backup = folder.folder() / "mymibs.bak";
  struct Case {
    const char* mib;
    bool fails;
    std::vector<std::string> modules;  // this window's, after the recompile
  } cases[] = {
      {"scope.mib", false, {"SNMPv2-SMI", "SNMPv2-TC", "CVD-SCOPE-MIB"}},
      {"scope-broken.mib", true, {"SNMPv2-SMI", "CVD-SCOPE-MIB", "SNMPv2-TC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mib);
    compileBase({"SNMPv2-TC"});
    saveAnsweringNo();
    const std::string ours = ScopeFolder::Read(folder.store());
    std::string theirs;
    library->beforeCompile = [&] {
      ASSERT_TRUE(fs::exists(backup));
      InAnotherWindow([&](OidForge& theirs) {
        return theirs.loadMibs(folder.store().string()) == 0 &&
               theirs.removeMib("SNMPv2-TC") == 0 && theirs.saveMibs(folder.store().string()) == 0;
      });
      theirs = ScopeFolder::Read(folder.store());
    };
    view.files.push_back(folder.write(c.mib, kScopeMib));
    prompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
    if (c.fails) {
      prompt.expect(
          {"Mib Compiler", "Error during compilation. Please check the log.", Icon::None});
    }
    logic->compile();
    EXPECT_TRUE(theirs != ours);
    EXPECT_TRUE(ScopeFolder::Read(folder.store()) == theirs) << "the other window's save is kept";
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(fs::exists(folder.folder() / "mymibs.undo"));
    EXPECT_FALSE(fs::exists(folder.folder() / "mymibs.undo.lock"));
    EXPECT_EQ(modules(), c.modules);

    prompt.expect(StoreChanged(folder.store()), Answer::Yes);
    logic->save();
    EXPECT_TRUE(ScopeFolder::Read(folder.store()) == theirs);
    EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  }
}

// Two windows, in two processes, recompile the same module side by side: theirs stops right
// after its compile, this one waits for its turn meanwhile, then keeps its store, removes the
// module and compiles while theirs ends. Whichever
// of the two fails gets back its own modules, its unsaved compile included, and nothing of
// the other's; the store file stays as it was and its lock file is never deleted.
TEST_F(MainLogicTest, TwoWindowsRecompilingSideBySideEachGetBackTheirOwnModules) {
  // Plain names, not a structured binding: clang before 16 lets no lambda capture one.
  const ScopeFiles scope = savedScope();
  const std::string& good = scope.good;
  const std::string& broken = scope.broken;
  const std::string onDisk = ScopeFolder::Read(folder.store());
  const fs::path lockFile = folder.folder() / "mymibs.bin.lock";
  const auto lockFileId = [&] {
    struct stat info {};
    return ::stat(lockFile.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const ino_t lockBefore = lockFileId();
  ASSERT_NE(lockBefore, 0u);

  struct Case {
    const char* name;
    bool oursFails, theirsFails;
    std::vector<std::string> ours, theirs;  // each window's modules afterwards
  } cases[] = {
      {"ours fails",
       true,
       false,
       {"SNMPv2-SMI", "CVD-SCOPE-MIB", "SNMPv2-TC"},
       {"SNMPv2-SMI", "SNMPv2-CONF", "CVD-SCOPE-MIB"}},
      {"theirs fails",
       false,
       true,
       {"SNMPv2-SMI", "SNMPv2-TC", "CVD-SCOPE-MIB"},
       {"SNMPv2-SMI", "CVD-SCOPE-MIB", "SNMPv2-CONF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    compileBase({"SNMPv2-TC"});  // unsaved, in this window only

    SecondWindow theirs([&](SecondWindow& self) {
      FakeView theirView;
      ui::testing::ScriptedPrompt theirPrompt;
      Library theirLibrary(theirPrompt, OIDFORGE_LIBRARY);
      MainLogic window(theirLibrary, theirPrompt, theirView, folder.folder());
      window.load();
      const std::string conf = ScopeFolder::Base("SNMPv2-CONF");
      theirView.files = {conf, c.theirsFails ? broken : good};
      theirPrompt.expect(ScopeFolder::Proceed(conf), Answer::Yes);
      window.compile();  // unsaved, in their window only
      theirPrompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
      if (c.theirsFails) theirPrompt.expect(kCompileError);
      theirLibrary.afterCompile = [&] { self.pause(); };
      window.compile();
      theirPrompt.verify();
      EXPECT_EQ(Names(window.modules()), c.theirs);
      // Their log is theirs: nothing of the MIB file that ours compiles meanwhile.
      EXPECT_THAT(Names(window.errors()), Not(Contains(HasSubstr(c.oursFails ? broken : good))));
      EXPECT_THAT(Names(window.errors()), Contains(HasSubstr(c.theirsFails ? broken : good)));
    });
    ASSERT_TRUE(theirs.paused());
    // Ours waits for its turn while theirs stands in its compile; theirs then ends its
    // recompile while ours stands between its keeping and its compile.
    bool waited = false;
    library->setWaitPump([&] {
      if (!std::exchange(waited, true)) theirs.goOn();
    });
    library->beforeCompile = [&] {
      EXPECT_TRUE(theirs.finish()) << "their window lost its own modules";
    };
    view.files.push_back(c.oursFails ? broken : good);
    prompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
    if (c.oursFails) prompt.expect(kCompileError);
    logic->compile();
    library->beforeCompile = {};
    library->setWaitPump({});
    EXPECT_TRUE(waited) << "ours did not wait for its turn";
    EXPECT_TRUE(theirs.finish());
    EXPECT_EQ(modules(), c.ours);
    prompt.verify();

    EXPECT_TRUE(ScopeFolder::Read(folder.store()) == onDisk);
    EXPECT_EQ(lockFileId(), lockBefore) << "the store's lock file was deleted";
    EXPECT_FALSE(fs::exists(folder.folder() / "mymibs.bak"));
    for (const auto& entry : fs::directory_iterator(folder.folder()))
      EXPECT_EQ(entry.path().filename().string().find("mymibs.undo"), std::string::npos);
  }
}

// While this window asks whether to recompile its module, a second window, in a process of its
// own, compiles another MIB file in the same folder: its mosy rewrites the definitions file
// and the log there, or deletes them and fails. Yes then compiles what this window's own mosy
// wrote, shows this window's own log (as it is when the window compiles alone) and selects
// its own module; the module that the other window compiled is never removed or added, and
// the definitions file left in the folder is this window's.
TEST_F(MainLogicTest, ACompileInAnotherWindowWhileTheQuestionIsOpenChangesNothingOfOurs) {
  const auto [good, broken] = savedScope();
  const std::string beta = folder.write("beta.mib", kBetaMib);
  const std::string list = folder.write("list.mib", "This is a shopping list.\n");
  const std::string onDisk = ScopeFolder::Read(folder.store());

  struct Case {
    const char* name;
    std::string ours, theirs;
    bool theirsAsked, oursFails;
  } cases[] = {
      {"theirs a new module", good, beta, true, false},
      {"theirs refused by mosy", good, list, false, false},
      {"ours fails beside theirs", broken, beta, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(folder.store(), std::ios::binary) << onDisk;
    // This window's recompile alone, for the log it shows.
    auto recompile = [&] {
      restart();
      std::size_t before = errors().size();
      view.files.push_back(c.ours);
      prompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
      if (c.oursFails) prompt.expect(kCompileError);
      logic->compile();
      const std::vector<std::string> all = errors();
      return std::vector<std::string>(all.begin() + before, all.end());
    };
    const std::vector<std::string> alone = recompile();

    boxes.meanwhile = [&] {
      InAnotherWindow([&](OidForge& theirs) {
        FakeView theirView;
        ui::testing::ScriptedPrompt theirPrompt;
        MainLogic window(theirs, theirPrompt, theirView, folder.folder());
        window.load();
        theirView.files.push_back(c.theirs);
        if (c.theirsAsked) theirPrompt.expect(ScopeFolder::Proceed(c.theirs), Answer::Yes);
        window.compile();
        theirPrompt.verify();
        return !c.theirsAsked ||
               Names(window.modules()) ==
                   std::vector<std::string>{"SNMPv2-SMI", "CVD-SCOPE-MIB", "CVD-BETA-MIB"};
      });
    };
    EXPECT_EQ(recompile(), alone);
    EXPECT_FALSE(boxes.meanwhile) << "the other window did not compile";
    EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
    ASSERT_GE(logic->modules().selected, 0);
    EXPECT_EQ(logic->modules().text(logic->modules().selected), "CVD-SCOPE-MIB");
    std::string left;
    EXPECT_EQ(library->getLatestCompiledMibName((folder.folder() / "mymibs.def").string(), left),
              0);
    EXPECT_EQ(left, "CVD-SCOPE-MIB");

    saveAnsweringNo();
    restart();
    EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
  }
}

// Another window kept its turn in the folder for the whole wait, before this window's mosy run
// or after its question: the window says so and compiles nothing, removes nothing and makes
// no backup. A lock file that cannot be opened is said as well.
TEST_F(MainLogicTest, ACompileThatCannotTakeItsTurnChangesNothing) {
  const std::string good = savedScope().good;
  const std::string onDisk = ScopeFolder::Read(folder.store());
  const Message busy{"Mib Compiler",
                     "Another Mib Compiler is compiling in '" + folder.folder().string() +
                         "'.\rCompile this file again when it has finished.",
                     Icon::Warning};
  const Message noLock{"Mib Compiler",
                       "Mibs cannot be compiled in '" + folder.folder().string() +
                           "': its lock file '" + (folder.folder() / "mymibs.def").string() +
                           ".lock' cannot be opened.",
                       Icon::Critical};
  struct Case {
    const char* name;
    std::deque<int> turns;
    bool asked;
    Message said;
  } cases[] = {
      {"before mosy", {kStoreBusyStatus}, false, busy},
      {"after the question", {0, kStoreBusyStatus}, true, busy},
      {"no lock file", {6}, false, noLock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> log = errors();
    library->turnAnswers = c.turns;
    view.files.push_back(good);
    if (c.asked) prompt.expect(ScopeFolder::Recompile("CVD-SCOPE-MIB"), Answer::Yes);
    prompt.expect(c.said);
    logic->compile();
    EXPECT_EQ(errors(), log);
    EXPECT_THAT(modules(), ElementsAre("SNMPv2-SMI", "CVD-SCOPE-MIB"));
    EXPECT_EQ(logic->flags(), ChangeFlags{});
    EXPECT_EQ(logic->status(), "Status: Ready");
    EXPECT_FALSE(fs::exists(folder.folder() / "mymibs.bak"));
    EXPECT_EQ(ScopeFolder::Read(folder.store()), onDisk);
  }
}

// A backup that a window left behind (it stopped in the middle of a recompile) is put back at
// the next start only in place of a store file that is missing or damaged: a store saved
// since, days later included, is kept.
TEST_F(MainLogicTest, ABackupLeftBehindIsUsedAtStartOnlyForAMissingOrDamagedStore) {
  logic->load();
  compileBase({"SNMPv2-SMI"});
  saveAnsweringNo();
  const std::string older = ScopeFolder::Read(folder.store());
  compileBase({"SNMPv2-TC"});
  saveAnsweringNo();
  const std::string newer = ScopeFolder::Read(folder.store());
  const fs::path backup = folder.folder() / "mymibs.bak";

  struct Case {
    const char* name;
    std::optional<std::string> store;
    std::string kept;
    std::vector<std::string> modules;
  } cases[] = {
      {"a newer store", newer, newer, {"SNMPv2-SMI", "SNMPv2-TC"}},
      {"no store", std::nullopt, older, {"SNMPv2-SMI"}},
      {"a damaged store", "MIBS but not a store", older, {"SNMPv2-SMI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.store) {
      std::ofstream(folder.store(), std::ios::binary) << *c.store;
    } else {
      fs::remove(folder.store());
    }
    std::ofstream(backup, std::ios::binary) << older;
    restart();
    EXPECT_EQ(modules(), c.modules);
    EXPECT_TRUE(ScopeFolder::Read(folder.store()) == c.kept);
    EXPECT_FALSE(fs::exists(backup));
  }
}

// Another program kept the store file locked for the whole of the library's wait: the window
// says so, keeps the changes for another save, and does not close on the close question's Yes.
TEST_F(MainLogicTest, ASaveThatFindsTheStoreBusySaysSoAndKeepsTheChanges) {
  logic->load();
  compileBase({"SNMPv2-SMI"});
  const Message busy{"Mib Compiler",
                     "The compiled MIBs in '" + folder.store().string() +
                         "' are being saved by another program, so they are not overwritten "
                         "now.\rSave again in a moment.",
                     Icon::Warning};
  library->saveAnswer = kStoreBusyStatus;
  prompt.expect(busy);
  logic->save();
  EXPECT_EQ(logic->flags(), (ChangeFlags{true, false, true}));
  EXPECT_EQ(logic->status(), "Status: Ready");
  EXPECT_THAT(errors(), Not(Contains("Unknown Error")));
  prompt.expect(ScopeFolder::SaveAndExit(), Answer::Yes);
  prompt.expect(busy);
  EXPECT_FALSE(logic->queryClose());

  library->saveAnswer.reset();
  saveAnsweringNo();
  EXPECT_EQ(logic->flags(), ChangeFlags{});
  EXPECT_EQ(errors().back(), " ");
  EXPECT_EQ(errors()[errors().size() - 2], "Saved successfully");
}

TEST_F(MainLogicTest, FindsModulesOidsAndIdentifiers) {
  logic->load();
  prompt.expect({"Nothing to search", "There are no modules.", Icon::Information});
  logic->find();
  EXPECT_TRUE(view.finds.empty());

  compileBase({"SNMPv2-SMI", "SNMPv2-TC", "SNMPv2-CONF", "SNMPv2-MIB", "IANAifType-MIB", "IF-MIB"});
  logic->selectModule(2);

  // Module names, ignoring case; the scan starts after the selected row and wraps on Yes.
  view.answers.push_back({kFindModules, "snmpV2-c"});
  prompt.expect({"No Match Found", "No matches. Do you want to start from the beginning?",
                 Icon::Question, Buttons::YesNo},
                Answer::Yes);
  logic->find();
  EXPECT_EQ(view.finds.back().option, kFindModules);
  EXPECT_EQ(logic->modules().selected, 2);  // SNMPv2-CONF, found again from the top
  EXPECT_EQ(logic->detailsTitle(), "Details of SNMPv2-CONF");

  // An OID selects its module and the node; an instance's last arc 0 keeps the node found
  // before it, and a text ending in "." selects the last node walked.
  struct OidCase {
    const char* oid;
    const char* module;
    const char* node;
  } found[] = {
      {"1.3.6.1.2.1.2.2.1.8", "IF-MIB", "ifOperStatus "},
      {"1.3.6.1.2.1.2.2.1.8.0", "IF-MIB", "ifOperStatus "},
      {"1.3.6.1.2.1.1.3", "SNMPv2-MIB", "sysUpTime "},
      {"1.3.6.1.2.1.1.3.0", "SNMPv2-MIB", "sysUpTime "},
      {"1.3.6.1.2.1.1.3.", "SNMPv2-MIB", "sysUpTime "},
  };
  for (const OidCase& c : found) {
    SCOPED_TRACE(c.oid);
    logic->selectModule(0);
    view.answers.push_back({kFindOid, c.oid});
    logic->find();
    EXPECT_EQ(logic->modules().text(logic->modules().selected), c.module);
    ASSERT_GE(logic->details().selected, 0);
    EXPECT_EQ(logic->details().text(logic->details().selected), c.node);
    EXPECT_EQ(logic->status(), "Status: Ready");
  }

  // An arc only a deeper level holds, an empty arc, an arc that is no number: not found.
  for (const char* oid : {"1.3.6.1.31", "1.3..6", ".1.3", "1.3.x"}) {
    SCOPED_TRACE(oid);
    view.answers.push_back({kFindOid, oid});
    prompt.expect({"Text Not Found", "No match was found.", Icon::Information});
    logic->find();
  }

  // Identifiers in mixed case; Find Next goes on in tree order, then wraps on Yes.
  view.answers.push_back({kFindId, "IfOUTerr"});
  logic->find();
  EXPECT_EQ(logic->details().text(logic->details().selected), "ifOutErrors ");
  prompt.expect({"No Match Found", "No matches. Do you want to start from the beginning?",
                 Icon::Question, Buttons::YesNo},
                Answer::Yes);
  logic->findNext();
  EXPECT_EQ(logic->details().text(logic->details().selected), "ifOutErrors ");
  prompt.expect({"No Match Found", "No matches. Do you want to start from the beginning?",
                 Icon::Question, Buttons::YesNo},
                Answer::No);
  logic->findNext();

  // Cancel: the next Find Next opens the dialog again.
  view.answers.push_back({kFindId, ""});
  logic->find();
  EXPECT_EQ(view.finds.back().text, "IfOUTerr");  // the last text, offered again
  std::size_t opened = view.finds.size();
  view.answers.push_back({kFindId, ""});
  logic->findNext();
  EXPECT_EQ(view.finds.size(), opened + 1);
}

}  // namespace
}  // namespace cvd::oidscope::testing
