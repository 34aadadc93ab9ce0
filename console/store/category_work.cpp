/*
 * An edit is applied twice: at once to the in-memory category list, and as a queued closure that
 * repeats it on a database connection. Commit runs the closures in the order queued inside one
 * transaction, then reloads the list. Unstored definitions show under negative ids, which mean
 * nothing to the database, so a closure keeps the definition's values and looks the row up when it
 * runs. Order matters, since a later edit may need rows an earlier one wrote.
 */
#include "console/store/category_work.h"

#include <algorithm>
#include <optional>

#include "console/store/category_store.h"
#include "console/store/row_lookup.h"

namespace cvd::categories {

// The sizes must match first because std::equal with a single end iterator reads as many
// characters from b as a has. The cast is needed since std::tolower is undefined for negative char
// values.
bool SameCategoryName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

TrapGroupExists::TrapGroupExists(const std::string& category)
    : std::runtime_error("the trap group of the category \"" + category + "\" exists already"),
      category_(category) {}

namespace {

// A staged id stands for the stored row with the definition's values, which an earlier edit
// of the same commit wrote.
std::int32_t Resolve(db::Connection& db, const StoredDefinition& shown) {
  // If a definition shown as -1 is added and then removed before the commit, the add runs first
  // and writes a row, say 57; the look-up by values then gives 57 for the removal.
  return shown.trapTableId > 0 ? shown.trapTableId : FindOrInsertDefinition(db, shown.definition);
}

// The definition shown under that id in the category, if any.
std::optional<StoredDefinition> Take(CategoryRecord* category, std::int32_t id) {
  if (!category) return std::nullopt;
  auto& list = category->definitions;
  auto found = std::find_if(list.begin(), list.end(),
                            [id](const StoredDefinition& s) { return s.trapTableId == id; });
  if (found == list.end()) return std::nullopt;
  StoredDefinition taken = *found;
  list.erase(found);
  return taken;
}

}  // namespace

void CategoryWork::Load(db::Connection& db) {
  // nextStagedId_ is left alone: after -1 and -2 the next staged id is -3 even after a reload, so
  // an old id does not come to name another definition.
  categories_.clear();
  deleted_.clear();
  edits_.clear();
  changed_ = false;
  for (const auto& name : TrapCategoryNames(db)) {
    if (auto record = ReadCategory(db, name)) categories_.push_back(std::move(*record));
  }
}

const CategoryRecord* CategoryWork::find(std::string_view name) const {
  for (const auto& category : categories_)
    if (SameCategoryName(category.name, name)) return &category;
  return nullptr;
}

CategoryRecord* CategoryWork::findMutable(std::string_view name) {
  return const_cast<CategoryRecord*>(find(name));
}

bool CategoryWork::NameTaken(db::Connection& db, std::string_view name) const {
  // A staged deletion frees the name although its row is still in the database, so deleted_ is
  // asked before the query. The query catches categories the list does not hold.
  if (find(name)) return true;
  for (const auto& gone : deleted_)
    if (SameCategoryName(gone, name)) return false;
  return db.queryOne("SELECT COUNT(*) FROM Category_Group_Master WHERE Category_Name = ?", {name})
             ->int64(0) > 0;
}

bool CategoryWork::TrapGroupTaken(db::Connection& db, std::string_view name) const {
  // A category deleted since the manager opened takes its trap group with it.
  for (const auto& gone : deleted_)
    if (SameCategoryName(gone, name)) return false;
  return console::RowExists(db, "Trap_Group_Master",
                            {{"Trap_Group_Name", GroupName(name, GroupKind::Trap)}});
}

std::int32_t CategoryWork::idFor(const TrapDefinition& definition) {
  // The search covers all categories, so a new definition staged in two of them shows under one
  // id.
  for (const auto& category : categories_)
    for (const auto& stored : category.definitions)
      if (stored.definition == definition) return stored.trapTableId;
  return nextStagedId_--;
}

bool CategoryWork::link(CategoryRecord& category, const TrapDefinition& definition) {
  for (const auto& stored : category.definitions)
    if (stored.definition == definition) return false;
  category.definitions.push_back({idFor(definition), definition});
  return true;
}

void CategoryWork::Create(const std::string& name, const std::string& description,
                          std::int32_t severity, const std::vector<TrapDefinition>& definitions) {
  CategoryRecord record{
      .name = name, .description = description, .severity = severity, .definitions = {}};
  categories_.push_back(record);
  CategoryRecord& created = categories_.back();
  for (const auto& definition : definitions) link(created, definition);
  std::erase_if(deleted_, [&](const std::string& gone) { return SameCategoryName(gone, name); });
  changed_ = true;
  // Captured by value because the closure runs at Commit, when the caller's arguments may be gone.
  // The throw skips transaction.commit(), so earlier edits of the same commit are not kept either.
  edits_.push_back([name, description, severity, definitions](db::Connection& db) {
    if (CreateTrapCategory(db, name, description, severity, definitions) ==
        CreateResult::TrapGroupExists)
      throw TrapGroupExists(name);
  });
}

void CategoryWork::EditDescription(const std::string& name, const std::string& description) {
  if (auto* category = findMutable(name)) {
    category->description = description;
    // The staged severity drops to 0 whatever it was; the queued call passes no severity.
    category->severity = 0;
  }
  changed_ = true;
  edits_.push_back([name, description](db::Connection& db) {
    UpdateCategoryDescription(db, name, description);
  });
}

void CategoryWork::AddDefinitions(const std::string& name,
                                  const std::vector<TrapDefinition>& definitions) {
  CategoryRecord* category = findMutable(name);
  for (const auto& definition : definitions)
    if (!category || link(*category, definition)) changed_ = true;
  // Queued even when nothing was linked, so edits_ can hold work while modified() is false; Commit
  // therefore tests the queue.
  edits_.push_back([name, definitions](db::Connection& db) {
    categories::AddDefinitions(db, name, definitions);
  });
}

void CategoryWork::ReplaceDefinition(const std::string& name, std::int32_t id,
                                     const TrapDefinition& definition) {
  CategoryRecord* category = findMutable(name);
  // Take comes before link: with the old entry still listed, an equal new definition would not be
  // linked and would then vanish with the old one. An id that is not shown, say 42, becomes {42,
  // {}}, and Resolve returns 42 without using the empty definition.
  const StoredDefinition old = Take(category, id).value_or(StoredDefinition{id, {}});
  if (category) link(*category, definition);
  changed_ = true;
  edits_.push_back([name, old, definition](db::Connection& db) {
    categories::ReplaceDefinition(db, name, Resolve(db, old), definition);
  });
}

void CategoryWork::RemoveDefinition(const std::string& name, std::int32_t id) {
  const auto old = Take(findMutable(name), id);
  if (!old) return;
  changed_ = true;
  edits_.push_back([name, old = *old](db::Connection& db) {
    categories::RemoveDefinition(db, name, Resolve(db, old));
  });
}

void CategoryWork::DeleteCategory(const std::string& name) {
  std::erase_if(categories_,
                [&](const CategoryRecord& c) { return SameCategoryName(c.name, name); });
  deleted_.push_back(name);
  changed_ = true;
  edits_.push_back([name](db::Connection& db) { DeleteTrapCategory(db, name); });
}

void CategoryWork::Commit(db::Connection& db) {
  if (edits_.empty()) return;
  {
    db::Transaction transaction(db);
    for (const auto& edit : edits_) edit(db);
    transaction.commit();
  }
  // Load empties the queue before it reads, so a second Commit does not repeat these edits. When
  // an edit throws, this line is not reached and the queue stays.
  Load(db);
}

}  // namespace cvd::categories
