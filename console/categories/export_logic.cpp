/*
 * Hands the selected trap categories to an export function one call at a time, all with the same
 * target file. Load must come first, because Export takes row numbers as indexes into the names it
 * read. The name, path and message buffers are set up once and shared by every call of a run. A
 * return of 0 lets the run go on; another value or an exception ends it, and one box reports the
 * outcome.
 */
#include "console/categories/export_logic.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "console/categories/category_text.h"
#include "console/common/database_failure.h"
#include "console/common/kxsins_binding.h"
#include "console/store/category_reader.h"

namespace cvd::categories {

namespace {

constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kMessageBytes = 512;

// Copies a text into a NUL-filled buffer that is longer than the text.
void Fill(std::vector<char>& buffer, const std::string& text) {
  // Clearing the whole buffer first keeps the tail of a longer earlier name from trailing a
  // shorter one. The copy stops one byte short of the end, so the text stays NUL-terminated; the
  // buffer must not be empty, or size() - 1 would wrap.
  std::fill(buffer.begin(), buffer.end(), '\0');
  std::copy_n(text.begin(), std::min(text.size(), buffer.size() - 1), buffer.begin());
}

}  // namespace

ExportFunction LibraryExport(std::string libraryFile) {
  return [libraryFile](ExImRequest* request) {
    // The console keeps the library loaded once bound; its connection lives inside it.
    using Fn = int (*)(ExImRequest*);
    auto* fn = reinterpret_cast<Fn>(console::KxsInsExport("cvdExImExport", libraryFile.c_str()));
    // Thrown on the first export call, inside Export's try block, so it reaches the user as the
    // failure box.
    if (!fn) throw std::runtime_error("cvdExImExport of " + libraryFile + " cannot be found.");
    return fn(request);
  };
}

ExportLogic::ExportLogic(db::Connection& db, ui::Prompt& prompt, ExportFunction exportCategory)
    : db_(db), prompt_(prompt), export_(std::move(exportCategory)) {}

void ExportLogic::Load() {
  // Emptied before the read, so a failed read leaves no old names and exportEnabled stays false.
  names_.clear();
  try {
    names_ = CategoryNamesByTrapGroup(db_);
  } catch (const std::exception& error) {
    prompt_.show({kConsoleTitle, console::FailureText(error), ui::Icon::Critical, ui::Buttons::Ok});
  }
}

void ExportLogic::Export(const std::vector<int>& selectedRows,
                         const std::optional<std::string>& file) {
  if (!file) return;
  // Buffers as the library expects them, NUL-filled; long enough for any name and the path.
  std::size_t nameBytes = kNameBytes;
  // A 300-byte name raises the buffer from 256 to 301 bytes, the extra one for the closing NUL.
  for (const auto& n : names_) nameBytes = std::max(nameBytes, n.size() + 1);
  std::vector<char> name(nameBytes), path(std::max(kNameBytes, file->size() + 1));
  std::vector<char> message(kMessageBytes, '\0');
  ExImRequest request{name.data(), path.data(), message.data()};
  int result = 0;
  try {
    std::vector<int> rows = selectedRows;
    // The selection may come in any order: rows 4, 1 are exported as 1, 4.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
      if (row < 0 || row >= static_cast<int>(names_.size())) continue;
      // Both texts are written again for each call, since the library gets writable pointers to
      // them.
      Fill(name, names_[row]);
      Fill(path, *file);
      result = export_(&request);
      if (result != 0) break;
    }
  } catch (const std::exception& error) {
    prompt_.show({kConsoleTitle,
                  std::string("Failed to export the selected category / categories.\r") +
                      kSupportSentence + "\r\rDescription: " + error.what(),
                  ui::Icon::Critical, ui::Buttons::Ok});
    return;
  }
  if (result != 0) {
    prompt_.show({kConsoleTitle, std::string(message.data()), ui::Icon::Critical, ui::Buttons::Ok});
  } else {
    prompt_.show({kConsoleTitle, "Successfully exported the selected Category / Categories.",
                  ui::Icon::Information, ui::Buttons::Ok});
  }
}

}  // namespace cvd::categories
