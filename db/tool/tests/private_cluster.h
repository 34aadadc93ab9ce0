// A throw-away PostgreSQL cluster of one test's own, in a temporary folder: for checks that
// need roles and a pg_hba.conf of their own, which the shared test server must not be given.
// It listens on a Unix socket in its folder and, when asked, on 127.0.0.1 with SSL. The server
// refuses to run as root, so a test run by root runs it as the user postgres.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/temp_dir.h"

namespace cvd::db::testing {

class PrivateCluster {
 public:
  struct Options {
    std::string hba;      // the whole pg_hba.conf
    bool tcpSsl = false;  // also listen on 127.0.0.1, with a self-signed certificate
  };

  // Null, with the reason in `why`, when this machine has no PostgreSQL server binaries (or no
  // openssl for a cluster with SSL).
  static std::unique_ptr<PrivateCluster> Start(const Options& options, std::string* why);
  ~PrivateCluster();
  PrivateCluster(const PrivateCluster&) = delete;
  PrivateCluster& operator=(const PrivateCluster&) = delete;

  const std::filesystem::path& socketFolder() const { return folder_.path(); }
  const std::string& port() const { return port_; }
  // Runs SQL as the superuser postgres through psql, unaligned and without headers; throws with
  // psql's message when it fails.
  std::string admin(const std::string& sql, const std::string& database = "postgres") const;

 private:
  PrivateCluster() = default;
  cvd::testing::TempDir folder_;
  std::filesystem::path bin_;
  std::string port_;
  bool started_ = false;
};

}  // namespace cvd::db::testing
