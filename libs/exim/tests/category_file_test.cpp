// Reading and writing category files, without a database.
#include "libs/exim/category_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "libs/exim/key_match.h"

namespace cvd::exim {
namespace {

// Feeds the text through a string stream, so carriage returns in a literal reach ReadCategoryFile
// unchanged.
CategoryFile Read(const std::string& text) {
  std::istringstream in(text);
  return ReadCategoryFile(in);
}

// Section names and keys are found in any letter case, with blanks before them or around the "=",
// and with CRLF line ends. The first [End] closes the details, the second the trap, and the third
// the category.
TEST(CategoryFileReadTest, KeysMatchIgnoringCaseAndBlanks) {
  CategoryFile file = Read(
      "[cvd - category]\r\n"
      "  [categorydetails]\r\n"
      "catname=Switches\r\n"
      "DESCRIPTION   =    Access = edge \r\n"
      " severity = 4\r\n"
      "[end]\r\n"
      "[traps]\r\n"
      "entoid=1.3.6.1.4.1.9\r\n"
      "genericid = 6\r\n"
      "SpecificId =12abc\r\n"
      "comment lines and unknown keys are ignored\r\n"
      "Unknown = 5\r\n"
      "[End]\r\n"
      "[End]\r\n");
  ASSERT_EQ(file.headers, 1);
  ASSERT_EQ(file.blocks.size(), 1u);
  const CategoryBlock& block = file.blocks[0];
  EXPECT_EQ(block.name, "Switches");
  EXPECT_EQ(block.description, "Access = edge ");  // everything after the first "="
  EXPECT_EQ(block.severity, 4);
  ASSERT_EQ(block.items.size(), 1u);
  const auto& trap = std::get<TrapItem>(block.items[0]);
  EXPECT_EQ(trap.entOid, "1.3.6.1.4.1.9");
  // A key the section does not hold leaves its field at the default, here an empty source.
  EXPECT_EQ(trap.source, "");
  EXPECT_EQ(trap.genericId, 6);
  // A number is read up to the first character that is not a digit, so "12abc" gives 12.
  EXPECT_EQ(trap.specificId, 12);
  // The category's severity of 4 is not handed down to an item that names none.
  EXPECT_EQ(trap.severity, 0);
  EXPECT_EQ(trap.varBind, "");
}

// Items of different kinds share one list, so their order in the file is kept. Blank lines between
// sections are skipped, and the last [End] counts without a line break after it.
TEST(CategoryFileReadTest, KeepsItemsInFileOrderAndCutsLongValues) {
  std::string longName(300, 'n');
  CategoryFile file = Read(
      "\n\n[cvd - Category]\n\n[CategoryDetails]\nCatName = A\n[End]"
      "\n\n[Registry]\nKey = HKLM\\X\nValue = V\nSeverity = -2\n[End]"
      "\n\n[Files]\nFileName = " +
      longName +
      "\nDefFolder = /etc\n[End]"
      "\n\n[Events]\nLogType = 3\nEventComputerName = PC\nUser = bob\nEventId = 7\n[End]"
      "\n\n[End]");
  ASSERT_EQ(file.blocks.size(), 1u);
  const auto& items = file.blocks[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::get<RegistryItem>(items[0]).key, "HKLM\\X");
  EXPECT_EQ(std::get<RegistryItem>(items[0]).value, "V");
  EXPECT_EQ(std::get<RegistryItem>(items[0]).severity, -2);
  // The 300 bytes of the name are cut to 255, and the reader still finds the next key and section.
  EXPECT_EQ(std::get<FileItem>(items[1]).fileName, std::string(255, 'n'));
  const auto& event = std::get<EventItem>(items[2]);
  EXPECT_EQ(event.logType, 3);
  EXPECT_EQ(event.computer, "PC");
  EXPECT_EQ(event.user, "bob");
  EXPECT_EQ(event.eventId, 7);
}

// A category needs its header and a details section closed by [End]. Details without a header
// before them are skipped.
TEST(CategoryFileReadTest, FilesWithoutWholeCategoriesImportNothing) {
  EXPECT_EQ(Read("").blocks.size(), 0u);
  EXPECT_EQ(Read("[CategoryDetails]\nCatName = Lost\n[End]\n").blocks.size(), 0u);
  // A header without details, and details that the file ends in.
  CategoryFile cut =
      Read("[cvd - Category]\n[End]\n[cvd - Category]\n[CategoryDetails]\nCatName = B\n");
  // Headers are counted as they are met, so both count here although neither leads to a block.
  EXPECT_EQ(cut.headers, 2);
  EXPECT_EQ(cut.blocks.size(), 0u);
  // An item section the file ends in is dropped; the category stays.
  CategoryFile item =
      Read("[cvd - Category]\n[CategoryDetails]\nCatName = C\n[End]\n[Traps]\nEntOid = 1.3\n");
  // The closed details are enough for the block to be kept, even though the category's own [End]
  // never comes.
  ASSERT_EQ(item.blocks.size(), 1u);
  EXPECT_EQ(item.blocks[0].items.size(), 0u);
}

// Each CR and each LF turns into one blank of its own, so "\r\n" leaves two blanks and "\n" one.
// Without this a text could start a new line that reads as a key or a section.
TEST(CategoryFileWriteTest, LineBreaksInTextsBecomeBlanksAndTextsAre254Bytes) {
  CategoryBlock block{.name = "A", .description = "two\r\nlines\nhere", .severity = 2};
  block.items.push_back(TrapItem{.entOid = "1.3", .varBind = std::string(300, 'v')});
  std::string text = FormatCategoryBlock(block);
  EXPECT_NE(text.find("\nDescription = two  lines here\n"), std::string::npos) << text;
  // The [End] right after the 254th byte shows that the rest of the 300 is dropped and not carried
  // on to another line.
  EXPECT_NE(text.find("\nVarBind = " + std::string(254, 'v') + "\n[End]"), std::string::npos);
  // What was written reads back.
  CategoryFile back = Read(text);
  // The writer's 254 bytes stay below the 255 that the reader keeps, so reading back cuts nothing
  // further.
  ASSERT_EQ(back.blocks.size(), 1u);
  EXPECT_EQ(back.blocks[0].description, "two  lines here");
  EXPECT_EQ(std::get<TrapItem>(back.blocks[0].items.at(0)).varBind, std::string(254, 'v'));
}

// The key is compared with the text before the first "=", so a key name that stands only in the
// value does not match. A section line has no "=" and is compared as it is. The value loses its
// leading blanks and its line end but keeps any later "=", and a line without "=" has an empty
// value.
TEST(KeyMatchTest, MatchesThePartBeforeTheFirstEquals) {
  EXPECT_TRUE(MatchesKey("  CatName=x", "CatName"));
  EXPECT_TRUE(MatchesKey("[catfileitems]", "[CatFileItems]"));
  EXPECT_FALSE(MatchesKey("Description = CatName", "CatName"));
  EXPECT_EQ(ValueOf("Key =   a=b\r\n"), "a=b");
  EXPECT_EQ(ValueOf("Key"), "");
}

}  // namespace
}  // namespace cvd::exim
