/*
 * Builds, starts, queries and stops a short-lived PostgreSQL server by running the installed
 * initdb, pg_ctl and psql. Start() must keep its order: the data folder first, then pg_hba.conf
 * and any certificate, and the server last, since it reads them as it starts. admin() and the
 * destructor work from the folder, port and binaries kept in the object. Missing programs yield
 * null, while a step that fails later throws.
 */
#include "db/tool/tests/private_cluster.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "testsupport/loopback_port.h"
#include "testsupport/run_program.h"

namespace cvd::db::testing {

namespace {

namespace fs = std::filesystem;

// The newest installed server's binaries, or nothing.
fs::path ServerBinaries() {
  std::vector<fs::path> found;
  // With an error code, a missing folder gives an empty loop instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
    if (fs::exists(entry.path() / "bin" / "pg_ctl")) found.push_back(entry.path() / "bin");
  }
  if (found.empty()) return {};
  // Compares versions as numbers, since as text 9 would sort after 16. For
  // /usr/lib/postgresql/16/bin the parent's name is 16; stoi reads 9.6 as 9 and throws on a name
  // without a leading number.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename().string()) <
           std::stoi(b.parent_path().filename().string());
  });
  return found.back();
}

bool IsRoot() { return geteuid() == 0; }

// Hands a path made by root to the user postgres, who runs the server.
void GiveToServer(const fs::path& path) {
  if (!IsRoot()) return;
  const passwd* user = getpwnam("postgres");
  if (!user || chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
    throw std::runtime_error("cannot hand " + path.string() + " to the user postgres");
}

// Runs a server program, as postgres when we are root; throws with what it printed on failure.
void RunAsServer(const fs::path& program, std::vector<std::string> args) {
  std::string path = program.string();
  if (IsRoot()) {
    // The -- ends runuser's own options, so that -D and the like reach the server program.
    args.insert(args.begin(), {"-u", "postgres", "--", path});
    path = "/usr/sbin/runuser";
  }
  auto result = cvd::testing::RunProgram(path, args);
  if (result.exitCode != 0) {
    throw std::runtime_error(program.filename().string() + " failed: " + result.out + result.err);
  }
}

}  // namespace

std::unique_ptr<PrivateCluster> PrivateCluster::Start(const Options& options, std::string* why) {
  fs::path bin = ServerBinaries();
  if (bin.empty()) {
    *why = "no PostgreSQL server binaries under /usr/lib/postgresql";
    return nullptr;
  }
  if (options.tcpSsl && !fs::exists("/usr/bin/openssl")) {
    *why = "no openssl to make the server's certificate";
    return nullptr;
  }
  // make_unique cannot reach the private constructor. If a step below throws, started_ is still
  // false and the destructor tries no stop.
  std::unique_ptr<PrivateCluster> cluster(new PrivateCluster);
  cluster->bin_ = bin;
  const fs::path& folder = cluster->folder_.path();
  GiveToServer(folder);
  const fs::path data = folder / "data";
  RunAsServer(bin / "initdb", {"-D", data.string(), "-A", "trust", "-U", "postgres", "-E", "UTF8",
                               "--locale=C.UTF-8"});
  // Replaces the file that initdb wrote. admin() connects over the socket as postgres without a
  // password, so these rules have to allow that.
  std::ofstream(data / "pg_hba.conf", std::ios::trunc) << options.hba;
  GiveToServer(data / "pg_hba.conf");

  std::string serverOptions =
      "-k " + folder.string() + " -c fsync=off -c log_connections=on -c listen_addresses=";
  if (options.tcpSsl) {
    cluster->port_ = std::to_string(cvd::testing::FreeLoopbackPort(SOCK_STREAM));
    auto made = cvd::testing::RunProgram(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
         "-keyout", (folder / "server.key").string(), "-out", (folder / "server.crt").string()});
    if (made.exitCode != 0) throw std::runtime_error("openssl failed: " + made.err);
    // PostgreSQL refuses to start with a private key that any user may read.
    fs::permissions(folder / "server.key", fs::perms::owner_read | fs::perms::owner_write);
    GiveToServer(folder / "server.key");
    GiveToServer(folder / "server.crt");
    serverOptions += "127.0.0.1 -c ssl=on -c ssl_cert_file=" + (folder / "server.crt").string() +
                     " -c ssl_key_file=" + (folder / "server.key").string();
  } else {
    // A fixed port cannot clash here: without TCP it just names the socket file inside this
    // cluster's own folder.
    cluster->port_ = "5432";
    // pg_ctl passes the options through a shell, where '' becomes an empty value, meaning no TCP
    // address.
    serverOptions += "''";
  }
  serverOptions += " -p " + cluster->port_;
  RunAsServer(bin / "pg_ctl", {"-D", data.string(), "-l", (folder / "server.log").string(), "-w",
                               "-t", "60", "-o", serverOptions, "start"});
  cluster->started_ = true;
  return cluster;
}

// Runs before the members are destroyed, so the server stops while its folder still exists;
// immediate mode skips the orderly shutdown, as the data is not kept.
PrivateCluster::~PrivateCluster() {
  if (!started_) return;
  try {
    RunAsServer(bin_ / "pg_ctl",
                {"-D", (folder_.path() / "data").string(), "-m", "immediate", "-w", "stop"});
  } catch (const std::exception&) {
    // The folder goes anyway; a server left behind has lost its socket and data.
  }
}

// A -h value that begins with a slash is a socket folder to psql. A count of zero comes back as
// "0\n", a result without rows as an empty string.
std::string PrivateCluster::admin(const std::string& sql, const std::string& database) const {
  auto result = cvd::testing::RunProgram(
      (bin_ / "psql").string(),
      {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_.path().string(), "-p", port_,
       "-U", "postgres", "-d", database, "-c", sql});
  if (result.exitCode != 0) throw std::runtime_error("psql: " + sql + ": " + result.err);
  return result.out;
}

}  // namespace cvd::db::testing
