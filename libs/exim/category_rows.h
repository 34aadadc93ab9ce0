// Categories in the event database: one category read with its items for export, and a
// category block written back by import.
#pragma once

#include <string>

#include "db/odbc/database.h"
#include "libs/exim/agent_file.h"
#include "libs/exim/category_block.h"

namespace cvd::exim {

// The category named `name` (compared ignoring case) with its file, registry, event and trap
// items, each kind in the order of its group table; items whose detail row is gone are left
// out. ExImError 3 when there is no such category; DbError when the database fails.
CategoryBlock LoadCategory(db::Connection& db, const std::string& name);

class CategoryImporter {
 public:
  CategoryImporter(db::Connection& db, const AgentFile& agent) : db_(db), agent_(agent) {}

  // Writes the category and links its items, inserting each item that its detail table lacks
  // (found by its natural key) and adding file and registry items to the agent file. An
  // existing category keeps its details and gains the block's items. Returns true when the
  // category existed. ExImError 3 when a row just written cannot be read back; DbError when
  // the database fails.
  bool importBlock(const CategoryBlock& block);

 private:
  struct ItemRows;
  void importItem(const std::string& category, const ItemRows& rows);

  db::Connection& db_;
  const AgentFile& agent_;
};

}  // namespace cvd::exim
