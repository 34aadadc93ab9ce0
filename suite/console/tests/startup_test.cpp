// Start-up: every failure ends it after its one message; a complete installation gives the
// connection and the sibling products found.
#include <gtest/gtest.h>

#include "db/testing/db_test.h"
#include "suite/console/startup_logic.h"
#include "suite/console/tests/console_fixture.h"

namespace cvd::suite {
namespace {

using reg::Hive;
using reg::Value;
using testing::AnsweringPrompt;

constexpr const char* kCorvidaKey = "SOFTWARE\\Halcyra\\Corvida";

// Each test gets its own registry, SQLite data source and install folder, because gtest builds a
// new fixture per test. Within one test they are shared, so registry values set before one start()
// are still there for the next.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : source_(db::Engine::SQLite) {}

  // Holds what one start leaves behind, copied out so that it outlives the prompt and the logic,
  // which are local to start().
  struct Run {
    std::optional<ConsoleSetup> setup;
    std::vector<ui::Message> shown;
    std::filesystem::path workingDirectory;
    // "splash up", "splash gone" and "message", in the order they happened.
    std::vector<std::string> events;
  };
  // Runs the real logic against the fixture's registry and database. A failure is provoked through
  // the arguments: a bad library path, an unknown data source, or a folder change that reports
  // false.
  Run start(const std::string& library, const std::string& dataSource, bool chdirWorks = true) {
    CvdUtil util(library);
    struct EventPrompt : AnsweringPrompt {
      std::vector<std::string>* events = nullptr;
      ui::Answer show(const ui::Message& message) override {
        // Recorded before the base class answers, so the message takes its place in the same
        // sequence as the splash events.
        events->push_back("message");
        return AnsweringPrompt::show(message);
      }
    } prompt;
    Run run;
    // Must be set before logic.run(), since show() dereferences the pointer without a check.
    prompt.events = &run.events;
    StartupLogic logic(
        registry_.registry(), util, prompt,
        [&](const std::filesystem::path& dir) {
          // The folder is only noted, never entered, so the test process keeps its own working
          // directory.
          run.workingDirectory = dir;
          return chdirWorks;
        },
        [&] {
          return std::make_unique<db::Connection>(source_.odbc(), dataSource,
                                                  std::chrono::seconds(5));
        },
        {.show = [&] { run.events.push_back("splash up"); },
         .close = [&] { run.events.push_back("splash gone"); }});
    run.setup = logic.run();
    run.shown = prompt.shown;
    return run;
  }

  ui::testing::TempRegistry registry_;
  db::testing::TestDataSource source_;
  cvd::testing::TempDir install_;
};

TEST_F(StartupTest, EachFailureEndsStartUpWithItsMessage) {
  struct Case {
    const char* what;
    bool rootDir;
    bool chdirWorks;
    std::string library;
    std::string dataSource;
    std::string message;  // empty: the loader's or the driver's own text
  };
  const Case cases[] = {
      {"no install folder", false, true, CVDUTIL_LIBRARY, "cvddb",
       "Your installation is incomplete."},
      {"folder cannot be entered", true, false, CVDUTIL_LIBRARY, "cvddb",
       "Could not set the working directory. Aborting..."},
      {"library missing", true, true, "/nonexistent/libcvdUtil.so", "cvddb", ""},
      {"no data source", true, true, CVDUTIL_LIBRARY, "nosuchsource", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left LocalRootDir behind; without this a case with rootDir false
    // would still find an install folder.
    registry_.registry().deleteKey(Hive::LocalMachine, kCorvidaKey, true);
    if (c.rootDir) {
      ASSERT_TRUE(registry_.set(Hive::LocalMachine, kCorvidaKey, "LocalRootDir",
                                Value::String(install_.path().string())));
    }
    Run run = start(c.library, c.dataSource, c.chdirWorks);
    EXPECT_FALSE(run.setup);
    // Stops the test here if nothing was shown, since shown[0] below would then be out of range.
    ASSERT_EQ(run.shown.size(), 1u);
    EXPECT_EQ(run.shown[0].title, "Corvida Management Console");
    EXPECT_EQ(run.shown[0].icon, ui::Icon::Critical);
    if (!c.message.empty()) {
      EXPECT_EQ(run.shown[0].text, c.message);
    }
  }
  // The splash goes up once the settings are read, and goes before any later message.
  const std::vector<std::string> none = {"message"};
  const std::vector<std::string> beforeMessage = {"splash up", "splash gone", "message"};
  // Matched to cases by index: the first two fail before the splash, the last two after it. A case
  // added or moved above needs the same change here.
  const std::vector<std::string>* events[] = {&none, &none, &beforeMessage, &beforeMessage};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    registry_.registry().deleteKey(Hive::LocalMachine, kCorvidaKey, true);
    if (cases[i].rootDir) {
      ASSERT_TRUE(registry_.set(Hive::LocalMachine, kCorvidaKey, "LocalRootDir",
                                Value::String(install_.path().string())));
    }
    EXPECT_EQ(start(cases[i].library, cases[i].dataSource, cases[i].chdirWorks).events, *events[i]);
  }
  // The loader and the driver say what is missing.
  Run noLibrary = start("/nonexistent/libcvdUtil.so", "cvddb");
  // The last loop pass set LocalRootDir and nothing has deleted it, so both of these runs get past
  // the folder check and reach the library or the data source.
  EXPECT_NE(noLibrary.shown.at(0).text.find("/nonexistent/libcvdUtil.so"), std::string::npos);
  Run noSource = start(CVDUTIL_LIBRARY, "nosuchsource");
  EXPECT_NE(noSource.shown.at(0).text.find("nosuchsource"), std::string::npos);
}

TEST_F(StartupTest, ACompleteInstallationConnectsAndFindsTheProductsThere) {
  ASSERT_TRUE(registry_.set(Hive::LocalMachine, kCorvidaKey, "LocalRootDir",
                            Value::String(install_.path().string())));
  ASSERT_TRUE(registry_.set(Hive::LocalMachine, "SOFTWARE\\Halcyra\\Marlowen\\Manager",
                            "INSTALLPATH", Value::String("/opt/marlowen")));
  // The temporary stream closes at the end of the statement, so the empty file exists before
  // start() looks for it.
  std::ofstream(install_ / "cvdExplorer") << "";
  Run run = start(CVDUTIL_LIBRARY, "cvddb");
  // The checks below dereference setup, so the test must end here if it is empty.
  ASSERT_TRUE(run.setup);
  EXPECT_TRUE(run.shown.empty());
  EXPECT_EQ(run.events, (std::vector<std::string>{"splash up", "splash gone"}));
  EXPECT_EQ(run.workingDirectory, install_.path());
  EXPECT_EQ(run.setup->dbPath, install_.path());
  ASSERT_TRUE(run.setup->connection);
  // Fields not filled in keep their defaults, so the comparison also covers products that were not
  // set up. Nothing is created under /opt/marlowen: those two paths are expected from the
  // INSTALLPATH value alone.
  SiblingProducts expected;
  expected.explorer = {(install_ / "cvdExplorer").string()};
  expected.marlowen = {"/opt/marlowen/QWConsole"};
  expected.marlowenClients = {"/opt/marlowen/RemoteInstaller/AgentInstaller"};
  EXPECT_EQ(run.setup->products, expected);
}

}  // namespace
}  // namespace cvd::suite
