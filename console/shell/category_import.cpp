/*
 * Checks a category file as a whole, then imports it by one of two routes. When none of its
 * categories is stored, the file's path is handed to the import function given to the constructor.
 * When at least one is, the user is asked first, and on Yes the stored ones are deleted and every
 * block of the file is written in one transaction. The file checks come before any database
 * access, and database or import errors thrown later end in the failure message.
 */
#include "console/shell/category_import.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "console/common/kxsins_binding.h"
#include "console/settings/console_names.h"
#include "console/shell/delete_category.h"
#include "libs/exim/agent_file.h"
#include "libs/exim/category_file.h"
#include "libs/exim/category_rows.h"
#include "libs/exim/exim_error.h"
#include "platform/text/buffer_text.h"

namespace cvd::console {

namespace {

constexpr const char* kFailedText = "Failed to import category / categories from file: ";
constexpr const char* kCategoryEnd = "[End]";

// Strips blanks and line ends at both sides, so "[End]\r" from a file with Windows line ends still
// equals "[End]". A blank line gives an empty text.
std::string Trimmed(const std::string& line) {
  auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// The last line of the file that is not blank: a whole file ends with the closing "[End]".
bool EndsWhole(const std::string& text) {
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line))
    if (!Trimmed(line).empty()) last = Trimmed(line);
  return last == kCategoryEnd;
}

}  // namespace

std::string CategoryImport::ImportedText(const std::filesystem::path& file) {
  return "Successfully imported category / categories from file: " + file.string() +
         "\r\rTo view the imported categories please go to [Reports | Categories].";
}

ExImImportFn BoundExImImport() {
  // The library is looked up when the returned function is called, not here, so a missing one
  // surfaces as -1, which run reports as a failed import.
  return [](ExImRequest* request) {
    using Import = int(ExImRequest*);
    auto* import = reinterpret_cast<Import*>(KxsInsExport("cvdExImImport", kExImLibrary));
    return import ? import(request) : -1;
  };
}

ImportResult CategoryImport::fail(const std::string& text) {
  prompt_.show({kProgramTitle, text, ui::Icon::Critical, ui::Buttons::Ok});
  return ImportResult::Failed;
}

ImportResult CategoryImport::run(const std::filesystem::path& file) {
  std::string path = file.string();
  std::string failed = kFailedText + path;
  std::ifstream in(file, std::ios::binary);
  std::error_code ignored;
  // Opening a directory as a stream can succeed on Linux, hence the separate test. The path may
  // have at most 255 bytes, which leaves one of the 256 for the closing NUL.
  if (!in || std::filesystem::is_directory(file, ignored) || path.size() >= kImportPathBytes)
    return fail(failed);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream content(text);
  exim::CategoryFile categories = exim::ReadCategoryFile(content);
  if (categories.blocks.empty())
    return fail(failed + "\r\rThe file is not a category file. Nothing was imported.");
  // Catches a cut file in two ways: a header without its complete block makes the counts differ,
  // and the last line that is not blank must be "[End]".
  if (static_cast<std::size_t>(categories.headers) != categories.blocks.size() || !EndsWhole(text))
    return fail(failed + "\r\rThe file ends inside a category. Nothing was imported.");

  try {
    std::vector<std::string> existing;
    for (const exim::CategoryBlock& block : categories.blocks)
      if (db_.queryOne("SELECT Category_Name FROM Category_Group_Master WHERE Category_Name = ?",
                       {block.name}))
        existing.push_back(block.name);

    if (existing.empty()) {
      // The vectors start zero-filled, and path.copy adds no terminator, so the NUL after the path
      // comes from that filling.
      std::vector<char> name(kImportNameBytes), filePath(kImportPathBytes),
          message(kImportMessageBytes);
      path.copy(filePath.data(), path.size());
      ExImRequest request{name.data(), filePath.data(), message.data()};
      int result = import_(&request);
      if (result == 0) return ImportResult::Imported;
      // A negative result carries no text of its own and gets the general message; a positive one
      // is explained by the message buffer, cut at its first NUL.
      if (result < 0) return fail(failed);
      return fail(StripAtNul(std::string_view(message.data(), message.size())));
    }

    std::string names = existing.front();
    // The outer quotes come from the question below, so stored names A and B read as 'A', 'B'.
    for (std::size_t index = 1; index < existing.size(); ++index) names += "', '" + existing[index];
    ui::Answer answer = prompt_.show({kProgramTitle,
                                      "The category you are trying to import viz. '" + names +
                                          "' already exists.\r\rDo you want to update?",
                                      ui::Icon::Question, ui::Buttons::YesNo});
    // Nothing has been written up to here, so any answer but Yes can simply leave.
    if (answer != ui::Answer::Yes) return ImportResult::Unchanged;

    exim::AgentFile agent(registry_);
    {
      db::Transaction replace(db_);
      // All stored categories of the file go before the first block is written, so no block meets
      // its old rows. An exception before the commit abandons deletions and imports together.
      for (const std::string& name : existing) DeleteCategory(db_, name);
      exim::CategoryImporter importer(db_, agent);
      for (const exim::CategoryBlock& block : categories.blocks) importer.importBlock(block);
      replace.commit();
    }
    // Runs after the commit, so a replacement that failed in the database does not get this far.
    agent.copyToAgentFolder();
  } catch (const db::DbError&) {
    return fail(failed);
  } catch (const exim::ExImError&) {
    return fail(failed);
  }
  prompt_.show({kProgramTitle,
                "Successfully updated category from file: " + path +
                    "\r\rTo view the imported category please go to [Reports | Categories].",
                ui::Icon::Information, ui::Buttons::Ok});
  return ImportResult::Updated;
}

}  // namespace cvd::console
