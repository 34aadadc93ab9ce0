/*
 * Runs whole exports and imports and turns their failures into an ExImOutcome. Both calls get the
 * shared connection first, so an unreachable data source is reported before the file is looked at.
 * An ExImError passes on its own code and keeps the connection, while a DbError drops it.
 */
#include "libs/exim/category_exchange.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "libs/exim/category_file.h"
#include "libs/exim/category_rows.h"
#include "libs/exim/exim_api.h"
#include "libs/exim/exim_error.h"

namespace cvd::exim {

namespace {

constexpr std::chrono::seconds kLoginTimeout{5};

}  // namespace

CategoryExchange::CategoryExchange(std::string dataSource, reg::Registry registry)
    : dataSource_(std::move(dataSource)), agent_(std::move(registry)) {}

// Members are destroyed in reverse order of declaration, so connection_ goes before the env_ it
// was made from.
CategoryExchange::~CategoryExchange() = default;

// A failed attempt leaves connection_ empty, so the next call tries again with the same env_.
db::Connection& CategoryExchange::connection() {
  if (connection_) return *connection_;
  try {
    if (!env_) env_.emplace();
    connection_ = std::make_unique<db::Connection>(*env_, dataSource_, kLoginTimeout);
  } catch (const db::DbError&) {
    throw ExImError(kExImNoConnection, kNoConnectionMessage);
  }
  return *connection_;
}

ExImOutcome CategoryExchange::exportCategory(const std::string& name,
                                             const std::filesystem::path& file) {
  try {
    // Loaded and formatted before the file is opened, so an unknown category neither creates nor
    // changes the file.
    CategoryBlock block = LoadCategory(connection(), name);
    std::string text = FormatCategoryBlock(block);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) throw ExImError(kExImCannotWrite, kCannotWriteMessage);
    out << text;
    out.close();
    // A block that did not reach the file whole is not reported as written.
    if (!out) throw ExImError(kExImCannotWrite, kCannotWriteMessage);
    return {};
  } catch (const ExImError& error) {
    return {error.code(), error.what()};
  } catch (const db::DbError&) {
    // A connection that failed is made afresh by the next call.
    connection_.reset();
    return {kExImDatabaseFailed, kDatabaseFailedMessage};
  }
}

ExImOutcome CategoryExchange::importFile(const std::filesystem::path& file) {
  try {
    db::Connection& db = connection();
    std::error_code ignored;
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file, ignored))
      throw ExImError(kExImCannotRead, kCannotReadMessage);
    CategoryFile categories = ReadCategoryFile(in);
    in.close();

    ExImOutcome outcome;
    CategoryImporter importer(db, agent_);
    for (const CategoryBlock& block : categories.blocks) {
      // True means the category was there before; its items have been imported all the same.
      if (!importer.importBlock(block)) continue;
      outcome = {kExImCategoryExisted, block.name};
    }
    // One name suffices for a file with a single header. With two headers and one existing
    // category, the general message replaces the name; headers of unnamed blocks count too.
    if (outcome.code == kExImCategoryExisted && categories.headers > 1)
      outcome = {kExImSomeCategoriesExisted, kSomeExistedMessage};
    // Reached only when no block threw, so a failed import does not copy the agent's file.
    agent_.copyToAgentFolder();
    return outcome;
  } catch (const ExImError& error) {
    return {error.code(), error.what()};
  } catch (const db::DbError&) {
    connection_.reset();
    return {kExImDatabaseFailed, kDatabaseFailedMessage};
  }
}

}  // namespace cvd::exim
