// What the receiver's database tests share: a configuration on the test's data source, a log
// in a temporary folder, and waits bounded in time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "db/testing/db_test.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::receiver::testing {

// Polls `done` for up to 60 seconds (sanitizer builds on a busy machine are slow).
inline bool WaitFor(const std::function<bool()>& done) {
  return cvd::testing::WaitUntil(done, std::chrono::seconds(60));
}

inline std::string ReadText(const std::filesystem::path& file) {
  return cvd::testing::FileText(file);
}

// Another connection holding the write lock of tables, until released: of the whole database
// on SQLite, of the tables named on PostgreSQL.
class WriteLock {
 public:
  explicit WriteLock(const db::testing::TestDataSource& source,
                     const std::string& tables = "EventTrap, Events_Table")
      : holder_(source.connect()) {
    transaction_.emplace(*holder_);
    if (source.engine() == db::Engine::PostgreSQL) {
      holder_->execute("LOCK TABLE " + tables + " IN EXCLUSIVE MODE");
    } else {
      holder_->execute("DELETE FROM EventTrap WHERE 1 = 0");
    }
  }
  void release() { transaction_.reset(); }
  // PostgreSQL: the sessions waiting for a lock.
  std::int64_t waiting() {
    return holder_->queryOne("SELECT COUNT(*) FROM pg_locks WHERE NOT granted")->int64(0);
  }

 private:
  std::unique_ptr<db::Connection> holder_;
  std::optional<db::Transaction> transaction_;
};

class ReceiverDatabaseTest : public db::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    ResetConfig(config_);
    CopyField(config_.dbName, source().name().c_str());
    log_.setFile(dir_ / "trapsinklog.txt");
    log_.setLevel(3);
  }
  std::string Log() const { return ReadText(log_.file()); }
  // True once the trap thread listens and the database action thread is connected.
  bool TakesTraps() const {
    std::string log = Log();
    return log.find("Listening for traps.") != std::string::npos &&
           log.find("DB Action Thread connected to the database.") != std::string::npos;
  }
  // Names a data source that does not exist from now on, so every later connection of the
  // receiver fails, as when the database has gone.
  void LoseDatabase() { CopyField(config_.dbName, "cvd_no_such_source"); }
  std::int64_t Count(const std::string& table) {
    return db().queryOne("SELECT COUNT(*) FROM " + table)->int64(0);
  }

  cvd::testing::TempDir dir_;
  QwrxConfig config_;
  ReceiverLog log_;
};

}  // namespace cvd::receiver::testing
