/*
 * Runs CategoryImport against a test database, with a scripted prompt for the boxes and a lambda
 * standing in for the library call. Each test writes category files to a temporary folder, imports
 * them, and compares the results, the boxes, the number of library calls and what the database
 * then holds. The lambda passes the file to a real CategoryExchange, so an imported category can
 * be read back from the tables by stored().
 */
#include "console/shell/category_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "db/testing/db_test.h"
#include "libs/exim/category_exchange.h"
#include "libs/exim/category_file.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/scripted_prompt.h"
#include "ui/doubles/temp_registry.h"

namespace cvd::console {
namespace {

using ui::testing::ScriptedPrompt;

// Description and enterprise are the only parts that vary, so stored() can tell two versions of
// the same category apart.
exim::CategoryBlock Routers(const std::string& description, const std::string& oid) {
  return {.name = "Routers",
          .description = description,
          .severity = 4,
          .items = {exim::TrapItem{.source = "",
                                   .entOid = oid,
                                   .genericId = 6,
                                   .specificId = 1,
                                   .severity = 4,
                                   .varBind = ""}}};
}

class CategoryImportTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // A skip raised in the base SetUp returns only from that function, so without this check the
    // exchange would still be built for a skipped test.
    if (IsSkipped()) return;
    exchange_.emplace(source().name(), registry_.registry());
  }

  // Binary mode keeps the line ends as they are in the text, so a file cut by some characters is
  // short by exactly that many bytes.
  std::filesystem::path write(const std::string& name, const std::string& text) {
    auto file = folder_.path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  // Expected boxes must be queued before the call, because verify() runs here after each import.
  ImportResult import(const std::filesystem::path& file) {
    CategoryImport command(db(), prompt_, registry_.registry(), [this](ExImRequest* request) {
      ++calls_;
      exim::ExImOutcome outcome = exchange_->importFile(request->filePath);
      // The copy leaves the last of the kImportMessageBytes untouched, since strncpy adds no
      // terminator to a message that fills its count.
      std::strncpy(request->message, outcome.message.c_str(), kImportMessageBytes - 1);
      return outcome.code;
    });
    ImportResult result = command.run(file);
    prompt_.verify();
    return result;
  }

  // The stored category's description and the enterprises of its trap items.
  std::string stored() {
    auto master = db().queryOne(
        "SELECT Category_Desc FROM Category_Group_Master WHERE Category_Name = 'Routers'");
    if (!master) return "(none)";
    std::string text = master->text(0);
    // The text is the description followed by a blank and each enterprise, sorted so that the
    // comparison does not depend on row order; a category without items gives its description
    // alone.
    for (const auto& row : db().query(
             "SELECT d.EnterpriseOid FROM Category_Group g JOIN Category_Group_Detail c ON "
             "c.Category_ID = g.Category_ID JOIN Trap_Group t ON t.Trap_Group_Name = c.Group_Name "
             "JOIN Trap_Group_Detail d ON d.Trap_Table_ID = t.Trap_ID WHERE g.Category_Name = "
             "'Routers' ORDER BY 1"))
      text += " " + row.text(0);
    return text;
  }

  cvd::testing::TempDir folder_;
  ui::testing::TempRegistry registry_;
  std::optional<exim::CategoryExchange> exchange_;
  ScriptedPrompt prompt_;
  int calls_ = 0;
};

TEST_P(CategoryImportTest, ImportsANewCategoryThroughTheLibrary) {
  auto file = write("new.cvdcat", exim::FormatCategoryBlock(Routers("old", "1.3.6.1.4.1.9")));
  EXPECT_EQ(import(file), ImportResult::Imported);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(stored(), "old 1.3.6.1.4.1.9");
}

// The two files share the category name but differ in description and enterprise, so the stored
// text shows which one won.
TEST_P(CategoryImportTest, AStoredCategoryChangesOnlyAfterYes) {
  auto first = write("first.cvdcat", exim::FormatCategoryBlock(Routers("old", "1.3.6.1.4.1.9")));
  ASSERT_EQ(import(first), ImportResult::Imported);
  auto second =
      write("second.cvdcat", exim::FormatCategoryBlock(Routers("new", "1.3.6.1.4.1.2021")));
  const ui::Message question{"Kestrion",
                             "The category you are trying to import viz. 'Routers' already "
                             "exists.\r\rDo you want to update?",
                             ui::Icon::Question, ui::Buttons::YesNo};

  // No comes first: it has to leave the old category in place, which the Yes run below then needs
  // for its question to appear again.
  prompt_.expect(question, ui::Answer::No);
  EXPECT_EQ(import(second), ImportResult::Unchanged);
  EXPECT_EQ(stored(), "old 1.3.6.1.4.1.9");

  prompt_.expect(question, ui::Answer::Yes);
  prompt_.expect({"Kestrion",
                  "Successfully updated category from file: " + second.string() +
                      "\r\rTo view the imported category please go to [Reports | Categories].",
                  ui::Icon::Information});
  EXPECT_EQ(import(second), ImportResult::Updated);
  EXPECT_EQ(stored(), "new 1.3.6.1.4.1.2021");
  EXPECT_EQ(calls_, 1);  // the library never touched the stored category
}

TEST_P(CategoryImportTest, AFileThatIsNoCategoryFileOrIsCutShortChangesNothing) {
  // Two blocks in a row, with the cuts taken from the end, so a complete first block stands before
  // the broken one. The final "(none)" shows that this first block is not stored either.
  std::string whole = exim::FormatCategoryBlock(Routers("old", "1.3.6.1.4.1.9")) +
                      exim::FormatCategoryBlock(Routers("new", "1.3.6.1.4.1.2021"));
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"notes.cvdcat", "just some notes\n", "The file is not a category file."},
      {"empty.cvdcat", "", "The file is not a category file."},
      {"cut.cvdcat", whole.substr(0, whole.size() - 40), "The file ends inside a category."},
      {"cut-end.cvdcat", whole.substr(0, whole.size() - 3), "The file ends inside a category."},
  };
  for (const Case& c : cases) {
    auto file = write(c.name, c.text);
    prompt_.expect({"Kestrion",
                    "Failed to import category / categories from file: " + file.string() + "\r\r" +
                        c.reason + " Nothing was imported.",
                    ui::Icon::Critical});
    EXPECT_EQ(import(file), ImportResult::Failed) << c.name;
  }
  // For a missing file the message stops after the path, with neither a reason nor the closing
  // sentence of the cases above.
  prompt_.expect({"Kestrion",
                  "Failed to import category / categories from file: " +
                      (folder_.path() / "missing.cvdcat").string(),
                  ui::Icon::Critical});
  EXPECT_EQ(import(folder_.path() / "missing.cvdcat"), ImportResult::Failed);
  // The count covers the four cases and the missing file: each is refused before the library is
  // called.
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(stored(), "(none)");
}

CVD_DB_TEST_ON_ALL_ENGINES(CategoryImportTest);

}  // namespace
}  // namespace cvd::console
