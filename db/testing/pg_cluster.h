// A PostgreSQL cluster of one test's own, for tests that stop and restart the server under a
// client: the shared server of the test run must never be restarted, other tests use it.
//
//   auto cluster = cvd::db::testing::PostgresCluster::Create();
//   if (!cluster) GTEST_SKIP() << "no PostgreSQL server binaries";
//   TestDataSource source(cluster->server());
//   cluster->restart();
//
// The cluster lives in a temporary folder and listens only on a Unix socket there; when the
// test runs as root, the server runs as the unprivileged postgres user. It is stopped and
// removed when the object ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/setup/setup.h"
#include "testsupport/temp_dir.h"

namespace cvd::db::testing {

class PostgresCluster {
 public:
  // A new cluster, started; null when this computer has no PostgreSQL server binaries.
  // Throws std::runtime_error when the binaries are there but the cluster cannot be made.
  static std::unique_ptr<PostgresCluster> Create();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Where clients find it (the socket folder, port and super-user).
  setup::PostgresServer server() const;

  // Each waits until the server has stopped or accepts connections; "fast" ends the sessions
  // of connected clients, as an administrator's restart does. Throws when pg_ctl fails.
  void stop();
  void start();
  void restart();

 private:
  explicit PostgresCluster(std::filesystem::path binaries);
  // Runs one of the server programs (as postgres when we are root); throws on failure.
  void run(const std::string& program, std::vector<std::string> args);

  cvd::testing::TempDir folder_;
  std::filesystem::path binaries_;
  bool asPostgres_ = false;
  bool running_ = false;
};

}  // namespace cvd::db::testing
