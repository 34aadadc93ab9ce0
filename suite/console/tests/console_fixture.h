// What the suite console's tests share: a seeded inventory on a data source of its own, the
// network-inventory library bound as the console binds it, the office network map, a
// registry of its own, and a prompt that keeps every box it was shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/testing/db_test.h"
#include "libs/inventory/tests/inventory_rows.h"
#include "libs/inventory/tests/office_map.h"
#include "suite/console/cvd_util_binding.h"
#include "testsupport/temp_dir.h"
#include "ui/doubles/recording_prompt.h"
#include "ui/doubles/temp_registry.h"
#include "ui/prompt.h"

namespace cvd::suite::testing {

// Keeps every box, answers each message box with `reply` and each input box with the next of
// `answers` (nothing: cancelled), for cases whose texts come from a driver.
class AnsweringPrompt : public ui::testing::RecordingPrompt {
 public:
  ui::Answer show(const ui::Message& message) override {
    RecordingPrompt::show(message);
    return reply;
  }
  std::optional<std::string> input(const ui::InputRequest& request) override {
    asked.push_back(request);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  ui::Answer reply = ui::Answer::Ok;
  std::vector<ui::InputRequest> asked;
  std::vector<std::optional<std::string>> answers;
};

// Computers of every OS family, addresses in and around 10.0.5.x, and agents.
inline void SeedInventory(db::Connection& db) {
  struct Computer {
    const char* name;
    int type;
    const char* description;
    const char* address;
  };
  const Computer computers[] = {
      {"ALPHA", 4, "Front desk", "10.0.5.10"},
      {"BRAVO", 6, "", "10.0.5.200"},
      {"CHARLIE", 12, "Build box", "10.0.50.3"},
      {"DELTA", 5, "Mail", "10.1.5.4"},
      {"ECHO", 2, "Old laptop", "10.0.5.7"},
      {"FOXTROT", 10, "Kiosk", "192.168.1.5"},
      {"GOLF", 0, "", ""},
  };
  for (const auto& c : computers)
    db.execute(
        "INSERT INTO System_Table (System_Name, LogTicks, LogTime, System_Type, "
        "System_Description, IP_Address) VALUES (?, 0, '', ?, ?, ?)",
        {c.name, c.type, c.description, c.address});
  // ALPHA has both agents (change tracking first), BRAVO events only, DELTA only the trap
  // manager, which is no agent the list names but still keeps the computer.
  const std::pair<const char*, int> modules[] = {
      {"alpha", 2}, {"ALPHA", 1}, {"BRAVO", 1}, {"DELTA", 4}};
  for (const auto& [name, id] : modules)
    db.execute("INSERT INTO Module_Table (System_Name, Module_ID, Manual) VALUES (?, ?, 0)",
               {name, id});
  inventory::testing::AddUserGroup(db, "Mail servers", std::make_pair(0, std::string()));
  db.execute("INSERT INTO System_Group (System_Name, Group_Name) VALUES ('DELTA', 'Mail servers')");
  db.execute("INSERT INTO System_Group (System_Name, Group_Name) VALUES ('ALPHA', 'Mail servers')");
}

// A database test with the inventory seeded, the library bound by its path in the build, a
// registry of its own and the office network map, in a working folder of its own (the
// library writes its log there).
class ConsoleDatabaseTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    std::ofstream(dir_ / "site.map") << inventory::testing::kOfficeMap;
    map_.emplace("CVD_NETWORK_MAP", (dir_ / "site.map").string());
    SeedInventory(db());
  }
  void TearDown() override {
    if (!old_.empty()) {
      util.closeDbConnection();
      std::filesystem::current_path(old_);
    }
    DatabaseTest::TearDown();
  }

  std::set<std::string> rows(const std::string& sql, const std::vector<db::Param>& params = {}) {
    return inventory::testing::TableRows(db(), sql, params);
  }

  ui::testing::TempRegistry registry;
  CvdUtil util{CVDUTIL_LIBRARY};
  AnsweringPrompt prompt;

 private:
  cvd::testing::TempDir dir_;
  std::filesystem::path old_;
  std::optional<cvd::testing::ScopedEnv> map_;
};

}  // namespace cvd::suite::testing
