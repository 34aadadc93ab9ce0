/*
 * Saves a viewer login into a test store and reads the table Security back to check what was
 * written. The parameterised test runs for each database engine the test helpers list, on a store
 * made from the login schema. The two failure tests do without that fixture, because one needs the
 * data source absent and the other needs it to hold the wrong tables. They check the result code
 * together with the message shown to the user.
 */
#include <gtest/gtest.h>

#include "db/testing/db_test.h"
#include "libs/insthooks/tests/hook_fixture.h"
#include "libs/insthooks/viewer_login.h"

namespace cvd::insthooks {
namespace {

using testing::RecordingPrompt;

class ViewerLoginTest : public ::testing::TestWithParam<db::Engine> {
 protected:
  void SetUp() override {
    try {
      source_ = std::make_unique<db::testing::TestDataSource>(
          GetParam(), db::schema::ViewerLoginStore(), kViewerDataSource);
    } catch (const std::exception& error) {
      // GTEST_SKIP returns from SetUp, so the connect below is not reached with a null source_
      // when an engine cannot be set up.
      GTEST_SKIP() << error.what();
    }
    db_ = source_->connect();
  }
  std::unique_ptr<db::testing::TestDataSource> source_;
  // Declared after source_ so that it is destroyed first: the connection closes before its data
  // source goes.
  std::unique_ptr<db::Connection> db_;
};

// Every row of Security gets the user name and a salted hash of the password, never the
// password itself.
TEST_P(ViewerLoginTest, StoresTheUserAndASaltedHash) {
  // Two rows with different names show that the save reaches both, not just the first.
  db_->execute("INSERT INTO Security (Username, Password) VALUES (?, ?)", {"old", "old"});
  db_->execute("INSERT INTO Security (Username, Password) VALUES (?, ?)", {"older", "older"});
  RecordingPrompt prompt;
  ASSERT_EQ(SaveViewerLogin(kViewerDataSource, "viewer", "it's s3cret", prompt), kLoginSaved);
  auto rows = db_->query("SELECT Username, Password FROM Security");
  ASSERT_EQ(rows.size(), 2u);
  std::string first = rows[0].text(1);
  for (const auto& row : rows) {
    EXPECT_EQ(row.text(0), "viewer");
    EXPECT_NE(row.text(1).find('$'), std::string::npos);
    EXPECT_EQ(row.text(1).find("s3cret"), std::string::npos);
    EXPECT_TRUE(PasswordMatches("it's s3cret", row.text(1)));
    // The password less its last letter must fail, so matching a prefix is not enough.
    EXPECT_FALSE(PasswordMatches("it's s3cre", row.text(1)));
    EXPECT_FALSE(PasswordMatches("viewer", row.text(1)));
  }
  // A fresh salt each time.
  ASSERT_EQ(SaveViewerLogin(kViewerDataSource, "viewer", "it's s3cret", prompt), kLoginSaved);
  EXPECT_NE(db_->query("SELECT Password FROM Security")[0].text(0), first);
  EXPECT_TRUE(prompt.shown.empty());

  // No password (or no name) is refused and changes nothing.
  auto before = db_->query("SELECT Password FROM Security")[0].text(0);
  EXPECT_EQ(SaveViewerLogin(kViewerDataSource, "viewer", "", prompt), kLoginRefused);
  EXPECT_EQ(SaveViewerLogin(kViewerDataSource, "", "pw", prompt), kLoginRefused);
  EXPECT_EQ(db_->query("SELECT Password FROM Security")[0].text(0), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, ViewerLoginTest, ::testing::ValuesIn(db::testing::TestEngines()),
                         db::testing::EngineTestName);

// A missing data source is 1 and a store without the table 2, each shown to the user.
TEST(ViewerLoginFailureTest, MissingDataSourceIsShownAndReported) {
  testing::HookMachine machine;  // ODBC files of its own, without kxwdb
  RecordingPrompt prompt;
  EXPECT_EQ(SaveViewerLogin(kViewerDataSource, "viewer", "pw", prompt), kLoginNoDatabase);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].text.find("kxwdb"), std::string::npos);
  EXPECT_EQ(prompt.shown[0].buttons, ui::Buttons::Ok);
}

TEST(ViewerLoginFailureTest, MissingTableIsShownAndReported) {
  // The event database's schema under the login store's name: the connection succeeds and the
  // UPDATE fails, which gives 2 and not 1.
  db::testing::TestDataSource wrong(db::Engine::SQLite, db::schema::EventDatabase(),
                                    kViewerDataSource);
  RecordingPrompt prompt;
  EXPECT_EQ(SaveViewerLogin(kViewerDataSource, "viewer", "pw", prompt), kLoginStatementFailed);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_FALSE(prompt.shown[0].text.empty());
}

}  // namespace
}  // namespace cvd::insthooks
