// Reports > Import Categories without its file dialog: a category file read into the event
// database. A category that is stored already is changed only after the user agreed, and then
// removed and imported again in one transaction, so a refusal or a failure leaves it as it
// was. A file that is not a category file, or that ends inside a category, changes nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "db/odbc/database.h"
#include "libs/exim/exim_request.h"
#include "platform/registry/registry.h"
#include "ui/prompt.h"

namespace cvd::console {

// cvdExImImport of libcvdExIm.so.
using ExImImportFn = std::function<int(ExImRequest*)>;
// cvdExImImport bound by name at its first call; -1 when the library or the function is
// missing.
inline constexpr const char* kExImLibrary = "libcvdExIm.so";
ExImImportFn BoundExImImport();

enum class ImportResult {
  Imported,   // new categories: the caller reloads the categories and the windows
  Updated,    // stored categories replaced; the running console keeps its definitions
  Unchanged,  // the user kept the stored category, or nothing was written
  Failed,     // the message is shown; nothing stored changed
};

// Sizes of the request's text buffers.
inline constexpr std::size_t kImportNameBytes = 256;
inline constexpr std::size_t kImportPathBytes = 256;
inline constexpr std::size_t kImportMessageBytes = 512;

class CategoryImport {
 public:
  CategoryImport(db::Connection& db, ui::Prompt& prompt, reg::Registry registry,
                 ExImImportFn import)
      : db_(db), prompt_(prompt), registry_(std::move(registry)), import_(std::move(import)) {}

  // Imports `file` and shows what came of it (the success message after Imported is the
  // caller's, once it reloaded).
  ImportResult run(const std::filesystem::path& file);

  static std::string ImportedText(const std::filesystem::path& file);

 private:
  ImportResult fail(const std::string& text);

  db::Connection& db_;
  ui::Prompt& prompt_;
  reg::Registry registry_;
  ExImImportFn import_;
};

}  // namespace cvd::console
