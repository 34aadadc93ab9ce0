/*
 * Stores discovered computers, groups and memberships through the shared database link and logs
 * the outcome of most steps. The add and update methods look a row up first and then write it,
 * while the plain inserts leave duplicates to the tables' unique keys. A separate pass fills
 * user-made groups by matching stored computers against each group's rule. Rows are read by column
 * position, so the code depends on the column order of the tables.
 */
#include "libs/inventory/inventory_store.h"

#include "libs/inventory/subnet.h"
#include "platform/text/string_printf.h"

namespace cvd::inventory {
namespace {

// Each stored/not stored pair must take the same arguments, since one formatting call picks
// between the two.
constexpr const char* kGroupStored = "DB entry successful. Group: %s\n";
constexpr const char* kGroupNotStored = "DB entry failed. Group: %s\n";
constexpr const char* kSystemStored = "DB entry successful. System: %s\n";
constexpr const char* kSystemNotStored = "DB entry failed. System: %s\n";
constexpr const char* kPopulating = "Starting to populate groups.\n";
constexpr const char* kPopulated = "Completed populating groups.\n";

// The placeholders are filled by position from newRowValues, so both lists must change together.
constexpr const char* kInsertComputer =
    "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, System_Description, "
    "IP_Address) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertMembership =
    "INSERT INTO System_Group (System_Name, Group_Name) VALUES (?, ?)";

// Formats local time as 19 characters, such as "2001-02-03 04:05:06", which fit the 32 bytes with
// their zero. localtime_r fills a local struct, so threads share no buffer.
std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32] = "";
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::vector<int> OsFamilyCodes(int osType) {
  if (osType == 0) return {};
  if (osType == 2) return {2, 3, 13};
  if (osType == 4) return {4, 6, 10, 11};
  return {5, 7, 8, 9, 12};
}

InventoryStore::InventoryStore(DatabaseLink& db, LogSink& log, Clock clock)
    : db_(db), log_(log), clock_(std::move(clock)) {}

// The result stays false when the query does not complete, so a caller then goes on to its insert
// just as for a missing row.
bool InventoryStore::exists(std::string_view sql, const std::vector<db::Param>& key) {
  bool found = false;
  db_.run([&](db::Connection& c) { found = c.queryOne(sql, key).has_value(); });
  return found;
}

bool InventoryStore::write(std::string_view sql, const std::vector<db::Param>& params) {
  return db_.run([&](db::Connection& c) { c.execute(sql, params); });
}

// Reads the clock once, so the LogTicks and LogTime of a row describe the same second.
std::vector<db::Param> InventoryStore::newRowValues(const ComputerRow& row) const {
  const std::time_t now = clock_();
  return {row.name,        std::int64_t(now), LocalTimeText(now), std::int32_t(row.type),
          row.description, row.address};
}

// Auto is set to 1, which keeps these groups out of populateManualGroups, as that reads rows with
// Auto = 0. The detail row carries OS type 0 and an empty subnet, so the domain is its one
// criterion.
void InventoryStore::addDomainGroup(std::string_view domain, std::string_view comment) {
  if (exists("SELECT Group_Name FROM System_Group_Master WHERE Group_Name = ?", {domain})) return;
  write("INSERT INTO System_Group_Master (Group_Name, Description, Auto) VALUES (?, ?, 1)",
        {domain, comment.empty() ? std::string_view(kDomainDescription) : comment});
  bool stored = write(
      "INSERT INTO System_Group_Detail (Group_Name, OS_Type, IP_Subnet, Domain) VALUES (?, 0, '', "
      "?)",
      {domain, domain});
  log_.write(StringPrintf(stored ? kGroupStored : kGroupNotStored, std::string(domain).c_str()));
}

// A computer already in the table keeps its row unchanged, but its membership is still checked, so
// one listed in a second container joins that group as well. The copies give the log calls
// zero-ended text.
void InventoryStore::addListedComputer(std::string_view computer, std::string_view container) {
  const std::string name(computer), group(container);
  if (!exists("SELECT System_Name FROM System_Table WHERE System_Name = ?", {name})) {
    bool stored = insertComputer({name, 0, kNoDescription, ""});
    log_.write(StringPrintf(stored ? kSystemStored : kSystemNotStored, name.c_str()));
  }
  if (!exists("SELECT System_Name FROM System_Group WHERE System_Name = ? AND Group_Name = ?",
              {name, group})) {
    bool stored = insertMembership(name, group);
    log_.write(
        StringPrintf(stored ? kMemberStored : kMemberNotStored, name.c_str(), group.c_str()));
  }
}

// The result separates three cases: -1 when the statement did not complete, 0 when no row has this
// name, and above 0 when a row was changed. An empty description takes the shorter statement, so
// the stored text survives. LogTicks and LogTime keep their values from the insert.
std::int64_t InventoryStore::updateComputer(const ComputerRow& row) {
  std::int64_t changed = -1;
  db_.run([&](db::Connection& c) {
    if (row.description.empty()) {
      changed =
          c.execute("UPDATE System_Table SET System_Type = ?, IP_Address = ? WHERE System_Name = ?",
                    {std::int32_t(row.type), row.address, row.name});
    } else {
      changed = c.execute(
          "UPDATE System_Table SET System_Type = ?, IP_Address = ?, System_Description = ? WHERE "
          "System_Name = ?",
          {std::int32_t(row.type), row.address, row.description, row.name});
    }
  });
  return changed;
}

// The insert follows both an update that matched nothing (0) and one that failed (-1).
bool InventoryStore::writeComputer(const ComputerRow& row) {
  return updateComputer(row) > 0 || insertComputer(row);
}

bool InventoryStore::insertComputer(const ComputerRow& row) {
  return write(kInsertComputer, newRowValues(row));
}

bool InventoryStore::insertMembership(std::string_view computer, std::string_view group) {
  return write(kInsertMembership, {computer, group});
}

void InventoryStore::updateSystemDetails(const ComputerRow& row) {
  bool stored = false;
  if (!exists("SELECT System_Name FROM System_Table WHERE System_Name = ?", {row.name})) {
    ComputerRow fresh = row;
    if (fresh.description.empty()) fresh.description = kNoDescription;
    stored = insertComputer(fresh);
  } else {
    // Zero changed rows still count as stored here; -1 alone is logged as a failure.
    stored = updateComputer(row) >= 0;
  }
  log_.write(StringPrintf(stored ? kSystemStored : kSystemNotStored, row.name.c_str()));
}

std::vector<std::string> InventoryStore::computerNames() {
  std::vector<std::string> names;
  db_.run([&](db::Connection& c) {
    for (const auto& row : c.query("SELECT * FROM System_Table")) names.push_back(row.text(0));
  });
  return names;
}

// Collects the group names first, then handles each group in a run of its own whose result is not
// checked, so the loop moves on to the next group either way. If the names cannot be read, it
// returns without logging.
void InventoryStore::populateManualGroups() {
  std::vector<std::string> groups;
  bool listed = db_.run([&](db::Connection& c) {
    for (const auto& row :
         c.query("SELECT * FROM System_Group_Master WHERE Auto = 0 ORDER BY Row_Seq"))
      groups.push_back(row.text(0));
  });
  if (!listed) return;
  log_.write(kPopulating);
  for (const auto& group : groups) {
    db_.run([&](db::Connection& c) {
      // One detail row per group is used, the first by Row_Seq.
      std::optional<db::Row> rule = c.queryOne(
          "SELECT * FROM System_Group_Detail WHERE Group_Name = ? ORDER BY Row_Seq", {group});
      if (!rule) return;
      const int osType = rule->int32(1);
      const std::string subnet = rule->text(2);
      std::vector<std::string> members;
      if (std::vector<int> codes = OsFamilyCodes(osType); !codes.empty()) {
        // Builds one placeholder per code: OS type 2 gives codes 2, 3 and 13, hence three
        // conditions joined by OR and three parameters.
        std::string sql = "SELECT * FROM System_Table WHERE System_Type = ?";
        for (std::size_t i = 1; i < codes.size(); ++i) sql += " OR System_Type = ?";
        const std::vector<db::Param> params(codes.begin(), codes.end());
        for (const auto& row : c.query(sql, params)) members.push_back(row.text(0));
      }
      // Subnet matches are added to the type matches, so meeting either criterion is enough. A
      // computer that meets both appears twice in the list, and the conflict clause below absorbs
      // the second insert.
      if (!subnet.empty()) {
        for (const auto& row : c.query("SELECT * FROM System_Table"))
          if (BelongsToSubnet(row.text(5), subnet)) members.push_back(row.text(0));
      }
      for (const auto& member : members)
        c.execute(std::string(kInsertMembership) + " ON CONFLICT DO NOTHING", {member, group});
    });
  }
  log_.write(kPopulated);
}

}  // namespace cvd::inventory
