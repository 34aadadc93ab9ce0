// The category manager's edits, staged in memory and written together in one short
// transaction when the user accepts them, so that no open dialog keeps the event database's
// writers (the receiver storing traps) waiting. The manager's tree and list and the wizard's
// checks read the staged state; nothing reaches the database before Commit.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/store/category_reader.h"
#include "db/odbc/database.h"

namespace cvd::categories {

// Category names are one name whatever their letter case, as the database compares them.
bool SameCategoryName(std::string_view a, std::string_view b);

// What Commit throws when a new category's trap group ("<name>_Trap") exists already, left by
// an earlier category of the name or written meanwhile by another console: the category could
// not get its definitions, so nothing of the commit is written.
class TrapGroupExists : public std::runtime_error {
 public:
  explicit TrapGroupExists(const std::string& category);
  const std::string& category() const { return category_; }

 private:
  std::string category_;
};

class CategoryWork {
 public:
  // Reads the trap categories with their definitions as they stand, dropping staged edits.
  void Load(db::Connection& db);

  // The trap categories in stored order, new ones last. A definition staged but not yet
  // stored carries a negative Trap_Table_ID until Commit.
  const std::vector<CategoryRecord>& categories() const { return categories_; }
  // The category of that name, ignoring case; null when there is none.
  const CategoryRecord* find(std::string_view name) const;
  // A staged edit changes what the categories hold. Add Traps of definitions the category
  // links already stages only the group rows it may lack, which changes nothing.
  bool modified() const { return changed_; }

  // A category of this name exists, trap category or not, ignoring case.
  bool NameTaken(db::Connection& db, std::string_view name) const;
  // The trap group a new category of this name would get exists already (and is not deleted
  // by a staged edit).
  bool TrapGroupTaken(db::Connection& db, std::string_view name) const;

  void Create(const std::string& name, const std::string& description, std::int32_t severity,
              const std::vector<TrapDefinition>& definitions);
  void EditDescription(const std::string& name, const std::string& description);
  // A definition the category holds already is not linked again and counts as no change.
  void AddDefinitions(const std::string& name, const std::vector<TrapDefinition>& definitions);
  void ReplaceDefinition(const std::string& name, std::int32_t id,
                         const TrapDefinition& definition);
  void RemoveDefinition(const std::string& name, std::int32_t id);
  void DeleteCategory(const std::string& name);

  // Writes every staged edit, in the order made, in one transaction, then reads the
  // categories again. On a database error, or TrapGroupExists, nothing is written, the edits
  // stay staged and the error is thrown.
  void Commit(db::Connection& db);

 private:
  CategoryRecord* findMutable(std::string_view name);
  // The id a definition shows under: a stored equal one's, else a new negative one.
  std::int32_t idFor(const TrapDefinition& definition);
  // False when the category links an equal definition already.
  bool link(CategoryRecord& category, const TrapDefinition& definition);

  std::vector<CategoryRecord> categories_;
  std::vector<std::string> deleted_;
  std::vector<std::function<void(db::Connection&)>> edits_;
  std::int32_t nextStagedId_ = -1;
  bool changed_ = false;
};

}  // namespace cvd::categories
