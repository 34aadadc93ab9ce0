// The category exchange behind the exports: export of one category to a category file and
// import of a whole file, over one connection to the data source made on first use and kept
// for later calls.
//
//   cvd::exim::CategoryExchange exchange("cvddb", cvd::reg::Registry::Machine());
//   auto outcome = exchange.exportCategory("Routers", "/tmp/routers.cvdcat");   // {0, ""}
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "db/odbc/database.h"
#include "libs/exim/agent_file.h"

namespace cvd::exim {

struct ExImOutcome {
  int code = 0;         // exim_api.h
  std::string message;  // empty when the code carries none
};

class CategoryExchange {
 public:
  CategoryExchange(std::string dataSource, reg::Registry registry);
  ~CategoryExchange();

  // Appends the category's block to `file`; 0, 2, 3 or 4.
  ExImOutcome exportCategory(const std::string& name, const std::filesystem::path& file);
  // Imports every category of `file`; 0, 2, 3, 5, 6 or 7.
  ExImOutcome importFile(const std::filesystem::path& file);

 private:
  // The kept connection, made when missing; ExImError 2 when it cannot be made.
  db::Connection& connection();

  std::string dataSource_;
  AgentFile agent_;
  std::optional<db::Environment> env_;
  std::unique_ptr<db::Connection> connection_;
};

}  // namespace cvd::exim
