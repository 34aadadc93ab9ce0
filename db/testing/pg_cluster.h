// A PostgreSQL cluster of one test's own, in a temporary folder: for tests that stop and
// restart the server under a client, or need roles and a pg_hba.conf of their own. The shared
// server of the test run must never be given either: other tests use it at the same time.
//
//   auto cluster = cvd::db::testing::PostgresCluster::Create();
//   if (!cluster) GTEST_SKIP() << "no PostgreSQL server binaries";
//   TestDataSource source(cluster->server());
//   cluster->restart();
//
// The cluster listens on a Unix socket in its folder and, when asked, on 127.0.0.1 with SSL.
// The server refuses to run as root, so when the test runs as root the server runs as the
// user postgres. It is stopped and removed when the object ends.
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
  struct Options {
    std::string hba;      // the whole pg_hba.conf; empty: initdb's (trust on the socket)
    bool tcpSsl = false;  // also listen on 127.0.0.1, with a self-signed certificate
  };

  // A new cluster, started. Null, with the reason in `why` when given, when this computer
  // has no PostgreSQL server binaries (or no openssl for a cluster with SSL). Throws
  // std::runtime_error when the binaries are there but the cluster cannot be made.
  static std::unique_ptr<PostgresCluster> Create(const Options& options, std::string* why);
  // The same with initdb's pg_hba.conf and no TCP.
  static std::unique_ptr<PostgresCluster> Create();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Where clients find it (the socket folder, port and super-user).
  setup::PostgresServer server() const;
  const std::filesystem::path& socketFolder() const { return folder_.path(); }
  const std::string& port() const { return port_; }
  // Runs SQL as the super-user through psql, unaligned and without headers; throws with
  // psql's message when it fails.
  std::string admin(const std::string& sql, const std::string& database = "postgres") const;

  // Each waits until the server has stopped or accepts connections; "fast" ends the sessions
  // of connected clients, as an administrator's restart does. Throws when pg_ctl fails.
  void stop();
  void start();
  void restart();

 private:
  explicit PostgresCluster(std::filesystem::path binaries);
  // Runs one of the server programs (as postgres when we are root); throws on failure.
  void run(const std::string& program, std::vector<std::string> args) const;
  // Hands a file made here to the user who runs the server.
  void giveToServer(const std::filesystem::path& path) const;
  std::filesystem::path data() const { return folder_.path() / "data"; }

  cvd::testing::TempDir folder_{cvd::testing::Reach::OtherAccounts};  // the server runs as postgres
  std::filesystem::path binaries_;
  bool asPostgres_ = false;
  bool running_ = false;
  std::string port_ = "5432";
  std::string serverOptions_;  // pg_ctl -o: socket, addresses, port, SSL
};

}  // namespace cvd::db::testing
