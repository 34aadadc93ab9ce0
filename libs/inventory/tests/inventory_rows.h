// Reading and seeding the inventory tables in the database tests.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::inventory::testing {

// Every row of a query as its values joined by '|', as a set.
inline std::set<std::string> TableRows(db::Connection& db, const std::string& sql,
                                       const std::vector<db::Param>& params = {}) {
  std::set<std::string> values;
  for (const auto& row : db.query(sql, params)) {
    std::string joined;
    for (std::size_t i = 0; i < row.size(); ++i) joined += (i ? "|" : "") + row.text(i);
    values.insert(joined);
  }
  return values;
}

// A group as the console makes it (Auto 0), with its criterion (OS_Type, IP_Subnet) when given.
inline void AddUserGroup(db::Connection& db, const std::string& name,
                         std::optional<std::pair<int, std::string>> rule, int automatic = 0) {
  db.execute(
      "INSERT INTO System_Group_Master (Group_Name, Description, Auto) VALUES (?, 'mine', ?)",
      {name, automatic});
  if (rule)
    db.execute(
        "INSERT INTO System_Group_Detail (Group_Name, OS_Type, IP_Subnet, Domain) VALUES (?, ?, ?, "
        "'')",
        {name, rule->first, rule->second});
}

}  // namespace cvd::inventory::testing
