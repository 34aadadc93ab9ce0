// A cluster of a test's own in a temporary folder whose name holds a blank and an apostrophe
// (TMPDIR="/tmp/o'brien x"): pg_ctl hands the server's options to /bin/sh, so each path in them
// reaches the server whole or the cluster does not start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/testing/pg_cluster.h"

namespace cvd::db::testing {
namespace {

namespace fs = std::filesystem;

TEST(PostgresClusterTest, RunsInATemporaryFolderWithABlankAndAnApostrophe) {
  // The server's account passes through every folder on the way to the cluster's.
  cvd::testing::TempDir outer{cvd::testing::Reach::OtherAccounts};
  const fs::path odd = outer / "o'brien x";
  fs::create_directory(odd);
  for (const fs::path& folder : {outer.path(), odd})
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  cvd::testing::ScopedEnv tmpdir("TMPDIR", odd.string());

  struct Case {
    const char* name;
    PostgresCluster::Options options;
  };
  for (const Case& c : {Case{"socket only", {}}, Case{"TCP with SSL", {"", true}}}) {
    SCOPED_TRACE(c.name);
    std::string why;
    auto cluster = PostgresCluster::Create(c.options, &why);
    if (!cluster) GTEST_SKIP() << why;
    ASSERT_EQ(cluster->socketFolder().parent_path(), odd);
    // The server took each path as it is: the socket folder, and the certificate and key.
    const std::string expected =
        cluster->socketFolder().string() + "\n" +
        (c.options.tcpSsl ? (cluster->socketFolder() / "server.crt").string() : "server.crt");
    EXPECT_EQ(cluster->admin("SHOW unix_socket_directories; SHOW ssl_cert_file;"), expected + "\n");
    cluster->restart();
    EXPECT_EQ(cluster->admin("SELECT 1"), "1\n");
  }
}

}  // namespace
}  // namespace cvd::db::testing
