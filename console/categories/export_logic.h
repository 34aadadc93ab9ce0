// The category export window (frmCatExIm) free of any window: the trap categories it lists
// and Export, which hands each selected one to the category exchange library's
// cvdExImExport, all into one chosen file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "libs/exim/exim_request.h"
#include "ui/prompt.h"

namespace cvd::categories {

// cvdExImExport, or a stand-in; throws when the library cannot be bound.
using ExportFunction = std::function<int(ExImRequest*)>;

// cvdExImExport of libcvdExIm.so (or of the library file given), bound at its first call.
ExportFunction LibraryExport(std::string libraryFile = "libcvdExIm.so");

class ExportLogic {
 public:
  ExportLogic(db::Connection& db, ui::Prompt& prompt, ExportFunction exportCategory);

  // Fills the list; the first row is selected when there is one.
  void Load();
  const std::vector<std::string>& lstCat() const { return names_; }
  // Export is offered while at least one listed category is selected.
  bool exportEnabled(std::size_t selectedRows) const { return !names_.empty() && selectedRows > 0; }

  // Exports the selected rows, in list order, into `file`; nothing when the file dialog was
  // cancelled. Stops at the first category the library refuses and shows its message.
  void Export(const std::vector<int>& selectedRows, const std::optional<std::string>& file);

 private:
  db::Connection& db_;
  ui::Prompt& prompt_;
  ExportFunction export_;
  std::vector<std::string> names_;
};

}  // namespace cvd::categories
