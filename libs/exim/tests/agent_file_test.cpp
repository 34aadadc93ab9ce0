// The change-tracking agent's Yqw.ini as the import edits it.
#include "libs/exim/agent_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::exim {
namespace {

namespace fs = std::filesystem;

using testing::FileText;

// Each test gets its own temporary folder, holding both the registry and the product folder that
// the registry names.
class AgentFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(product_ / "Agent");
    setRoot(product_.string());
  }
  // Runs after agent_ is built, and one test calls it again, so these tests pass only if AgentFile
  // looks the folder up after its construction.
  void setRoot(const std::string& folder) {
    reg::Key key;
    ASSERT_EQ(registry_.createKey(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\YQWindows",
                                  reg::access::kAllAccess, key),
              0);
    ASSERT_EQ(key.set("LocalRootDir", reg::Value::String(folder)), 0);
  }
  fs::path ini() const { return product_ / "Yqw.ini"; }

  // The order of these members matters: registry_ and product_ are built from root_, and agent_
  // from registry_.
  cvd::testing::TempDir root_;
  reg::Registry registry_ = reg::Registry::Open(root_.path());
  fs::path product_ = root_ / "yqw";
  AgentFile agent_{registry_};
};

TEST_F(AgentFileTest, CreatesTheFileWithItsSection) {
  agent_.addItem(AgentItemKind::File, "C:\\Configs\\router.cfg");
  EXPECT_EQ(FileText(ini()), "[CatFileItems]\nfile_system_path = C:\\Configs\\router.cfg\n[End]\n");
  // No temporary file may stay beside the finished one.
  EXPECT_FALSE(fs::exists(product_ / "Yqw.tmp"));
}

TEST_F(AgentFileTest, AddsAsFirstEntryOfTheSection) {
  std::ofstream(ini(), std::ios::binary)
      << "[General]\r\nInterval = 5\r\n[CatRegItems]\r\nregistry_path = HKLM\\Old\\A\r\n[End]";
  agent_.addItem(AgentItemKind::Registry, "HKLM\\SOFTWARE\\Router\\Mode");
  // The added line ends in a bare LF, while the old lines keep their CR LF and the last one stays
  // without a line end.
  EXPECT_EQ(FileText(ini()),
            "[General]\r\nInterval = 5\r\n[CatRegItems]\r\nregistry_path = "
            "HKLM\\SOFTWARE\\Router\\Mode\nregistry_path = HKLM\\Old\\A\r\n[End]");
}

TEST_F(AgentFileTest, AppendsASectionTheFileLacks) {
  std::ofstream(ini(), std::ios::binary) << "[CatRegItems]\nregistry_path = HKLM\\A\\B\n[End]\n";
  agent_.addItem(AgentItemKind::File, "/etc\\hosts");
  // A new section goes after the last [End], set off by two line feeds, and closes without a line
  // end, unlike the section of a newly created file.
  EXPECT_EQ(FileText(ini()),
            "[CatRegItems]\nregistry_path = HKLM\\A\\B\n[End]\n"
            "\n\n[CatFileItems]\nfile_system_path = /etc\\hosts\n[End]");
}

TEST_F(AgentFileTest, CopiesTheFileToTheAgentFolder) {
  // An older copy must be replaced, not extended.
  std::ofstream(product_ / "Agent" / "Yqw.ini") << "old";
  agent_.addItem(AgentItemKind::File, "C:\\a\\b");
  agent_.copyToAgentFolder();
  EXPECT_EQ(FileText(product_ / "Agent" / "Yqw.ini"), FileText(ini()));
}

TEST_F(AgentFileTest, LeavesMachinesWithoutTheProductAlone) {
  // A relative root counts as no product: neither the old folder nor one below the working folder
  // may be written to.
  setRoot("relative/folder");
  agent_.addItem(AgentItemKind::File, "C:\\a\\b");
  agent_.copyToAgentFolder();
  EXPECT_FALSE(fs::exists(ini()));
  EXPECT_FALSE(fs::exists("relative"));
  // Second case: the key itself is gone, which must be as harmless as an unusable value.
  ASSERT_EQ(registry_.deleteKey(reg::Hive::LocalMachine, "SOFTWARE\\Halcyra\\YQWindows"), 0);
  agent_.addItem(AgentItemKind::File, "C:\\a\\b");
  EXPECT_FALSE(fs::exists(ini()));
}

}  // namespace
}  // namespace cvd::exim
