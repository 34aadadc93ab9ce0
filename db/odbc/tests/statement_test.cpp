// A prepared statement run again and again keeps its parameter buffers and bindings between
// executions: every value must still arrive as bound, whatever came before it at that marker.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "db/testing/db_test.h"

namespace {

using namespace cvd::db;
using cvd::db::testing::DatabaseTest;

// Gives an empty string when `times` is 0.
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The two lists run in parallel: `stored[i]` is what reading back the execute of `values[i]` must
// give. The order of the values is part of the case, because each one meets the buffer and binding
// its predecessor left at the marker.
struct ReuseCase {
  const char* name;
  // Values bound to the same marker, one execute each, in this order.
  std::vector<Param> values;
  // What each execute stored, read back as text (nothing: NULL).
  std::vector<std::optional<std::string>> stored;
};

// Expected texts follow the conversion in text_value.cpp: a plain text is cut to 255 characters, a
// Memo is not, and bytes that are not UTF-8 are read as Windows-1252. So "\xFF\x80" becomes U+00FF
// and the euro sign (C3 BF, E2 82 AC), and 0x93 and 0x94 become curly quotes.
std::vector<ReuseCase> ReuseCases() {
  const std::string euros = Repeated("\xE2\x82\xAC", 300);  // 900 bytes, cut to 255 characters
  const std::string memo = Repeated("memo ", 2000);
  return {
      {"text growing past its buffer, then short again",
       {"short", euros, std::string(200, 'x'), "s"},
       {"short", Repeated("\xE2\x82\xAC", 255), std::string(200, 'x'), "s"}},
      {"memo growing past its buffer",
       {Memo{"m"}, Memo{memo}, Memo{"m2"}, Memo{memo + "!"}},
       {"m", memo, "m2", memo + "!"}},
      {"null, then values, then null again",
       {nullptr, "value", nullptr, nullptr, "again", std::int32_t{5}, nullptr},
       {std::nullopt, "value", std::nullopt, std::nullopt, "again", "5", std::nullopt}},
      {"kind changing at every execute",
       {std::int32_t{42}, "text", std::int64_t{5000000000}, Memo{"memo"}, 2.5, "",
        std::int32_t{-1}},
       {"42", "text", "5000000000", "memo", "2.5", "", "-1"}},
      {"borrowed and owned texts, invalid UTF-8 made valid in the kept buffer",
       {Param::TextView{"view"}, "\xFF\x80", Param::TextView{"\x93q\x94"}, "plain"},
       {"view", "\xC3\xBF\xE2\x82\xAC", "\xE2\x80\x9Cq\xE2\x80\x9D", "plain"}},
  };
}

class StatementReuseTest : public DatabaseTest {};

TEST_P(StatementReuseTest, ValuesAfterValuesOfAnyKindArriveAsBound) {
  db().execute("CREATE TABLE Bind_Check (Case_No INTEGER, Seq INTEGER, Stored TEXT)");
  const auto cases = ReuseCases();
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const ReuseCase& reuse = cases[c];
    // Made once per case, so buffers carry over from value to value but not from one case to the
    // next.
    Statement insert(db(), "INSERT INTO Bind_Check (Case_No, Seq, Stored) VALUES (?, ?, ?)");
    for (std::size_t i = 0; i < reuse.values.size(); ++i) {
      // The first two markers get an Integer every time; only the third changes kind and length.
      insert.execute({static_cast<std::int32_t>(c), static_cast<std::int32_t>(i), reuse.values[i]});
    }
    std::vector<std::optional<std::string>> stored;
    // Sorting by Seq restores the order of the executes, so the rows line up with `reuse.stored`.
    for (const Row& row : db().query("SELECT Stored FROM Bind_Check WHERE Case_No = ? ORDER BY Seq",
                                     {static_cast<std::int32_t>(c)})) {
      stored.push_back(row.optText(0));
    }
    // Has to stop the test on a mismatch, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(stored.size(), reuse.stored.size()) << reuse.name;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      // Among the expected texts only "2.5" contains a dot, so `std::stod` is not given words. A
      // new case with a dot in ordinary text would make it throw.
      if (reuse.stored[i] && stored[i] && reuse.stored[i]->find('.') != std::string::npos) {
        // PostgreSQL may show a double with more digits; the number must be the same.
        EXPECT_DOUBLE_EQ(std::stod(*stored[i]), std::stod(*reuse.stored[i])) << reuse.name;
        continue;
      }
      // Compares optionals, so NULL and an empty text count as different.
      EXPECT_EQ(stored[i], reuse.stored[i]) << reuse.name << ", execute " << i;
    }
  }
}

TEST_P(StatementReuseTest, FailedExecuteLeavesTheStatementUsable) {
  db().execute("CREATE TABLE Bind_Unique (Name VARCHAR(255) UNIQUE, Note TEXT)");
  Statement insert(db(), "INSERT INTO Bind_Unique (Name, Note) VALUES (?, ?)");
  insert.execute({"one", Memo{std::string(3000, 'n')}});
  // Breaks the UNIQUE rule on Name, while Note goes from a 3000-byte Memo to null at the same
  // marker.
  EXPECT_THROW(insert.execute({"one", nullptr}), DbError);
  insert.execute({"two", Memo{"short"}});
  insert.execute({std::string(100, 't'), nullptr});
  // The names sort as "one", "ttt...", "two", so the row inserted last is `rows[1]`.
  auto rows = db().query("SELECT Name, Note FROM Bind_Unique ORDER BY Name");
  // Three rows from four executes: the refused one stored nothing.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text(0), "one");
  EXPECT_EQ(rows[0].text(1).size(), 3000u);
  EXPECT_EQ(rows[1].text(0), std::string(100, 't'));
  EXPECT_TRUE(rows[1].isNull(1));
  EXPECT_EQ(rows[2].optText(1), "short");
}

CVD_DB_TEST_ON_ALL_ENGINES(StatementReuseTest);

}  // namespace
