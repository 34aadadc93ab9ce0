// What the filter window tests share: an EventStructure with one named enterprise and two of
// its traps, a prompt that records every box and gives scripted answers, and the console's
// trap caches over the test database.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/traps/trap_caches.h"
#include "db/testing/db_test.h"
#include "ui/prompt.h"

namespace cvd::categories::testing {

inline constexpr const char* kAcmeOid = "1.3.6.1.4.1.99999";

class AnsweringPrompt : public ui::Prompt {
 public:
  ui::Answer show(const ui::Message& message) override {
    shown.push_back(message);
    if (answers.empty()) return ui::Answer::Ok;
    ui::Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> input(const ui::InputRequest&) override { return std::nullopt; }
  std::vector<ui::Message> shown;
  std::deque<ui::Answer> answers;
};

class FilterDbTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    for (auto [number, name] : {std::pair{5, "acmeLinkFail"}, {2, "acmeBoot"}})
      db().execute(
          "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, "
          "Name, TrapDescription) VALUES (?, ?, ?, 6, 'acme', ?)",
          {kAcmeOid, number, name, db::Memo{""}});
    caches = std::make_unique<traps::TrapCaches>(db());
  }
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }
  AnsweringPrompt prompt;
  std::unique_ptr<traps::TrapCaches> caches;
};

}  // namespace cvd::categories::testing
