/*
 * Builds and drives a throw-away PostgreSQL server by calling its own command-line programs.
 * Create() finds the binaries, runs initdb, writes the access rules and any certificate, gathers
 * the server's options in serverOptions_ and calls start(); stop() and restart() then go through
 * the same run() helper, which switches to the user postgres when the caller is root. Files made
 * here must pass through giveToServer() before the server needs them. running_ tells the
 * destructor whether there is a server to stop, and admin() reaches the server through psql over
 * the socket in folder_.
 */
#include "db/testing/pg_cluster.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "testsupport/loopback_port.h"
#include "testsupport/run_program.h"
#include "testsupport/shell_quote.h"

namespace cvd::db::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRunUser = "/usr/sbin/runuser";
constexpr const char* kOpenSsl = "/usr/bin/openssl";

// The bin folder of the newest installed server version, or empty.
fs::path ServerBinaries() {
  // With an error code, a missing folder gives an empty loop instead of an exception, so a
  // computer without PostgreSQL ends in the empty result.
  std::error_code error;
  std::vector<fs::path> found;
  for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", error)) {
    if (fs::exists(version.path() / "bin" / "pg_ctl")) found.push_back(version.path() / "bin");
  }
  if (found.empty()) return {};
  // Version folders are numbers ("15", "16"): the longest, then the greatest, is the newest.
  return *std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Each candidate ends in "bin", so its parent's name is the version: ".../16/bin" gives "16".
    std::string x = a.parent_path().filename(), y = b.parent_path().filename();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
}

}  // namespace

std::unique_ptr<PostgresCluster> PostgresCluster::Create() { return Create(Options{}, nullptr); }

std::unique_ptr<PostgresCluster> PostgresCluster::Create(const Options& options, std::string* why) {
  // Writes the reason only when the caller asked for it; the null it returns becomes the empty
  // pointer that callers test.
  auto refuse = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return nullptr;
  };
  fs::path binaries = ServerBinaries();
  if (binaries.empty()) return refuse("no PostgreSQL server binaries under /usr/lib/postgresql");
  if (options.tcpSsl && !fs::exists(kOpenSsl)) {
    return refuse("no openssl to make the server's certificate");
  }
  // From here on a failure throws. The destructor then runs with running_ still false and does not
  // call pg_ctl.
  std::unique_ptr<PostgresCluster> cluster(new PostgresCluster(std::move(binaries)));
  const fs::path& folder = cluster->folder_.path();
  cluster->run("initdb", {"-D", cluster->data().string(), "-A", "trust", "-U", "postgres", "-E",
                          "UTF8", "--locale=C.UTF-8", "--no-sync"});
  // This has to follow initdb, which makes the data folder, and come before start(), so that the
  // server begins with these rules.
  if (!options.hba.empty()) {
    std::ofstream(cluster->data() / "pg_hba.conf", std::ios::trunc) << options.hba;
    cluster->giveToServer(cluster->data() / "pg_hba.conf");
  }
  // pg_ctl runs the server through /bin/sh with these options as they are: each path is quoted.
  using cvd::testing::ShellQuote;
  std::string& serverOptions = cluster->serverOptions_;
  serverOptions = "-k " + ShellQuote(folder.string()) +
                  " -c fsync=off -c max_connections=50 -c log_connections=on -c listen_addresses=";
  if (options.tcpSsl) {
    // Only TCP needs a free port. Clusters on sockets alone can all keep 5432, since each has its
    // socket in its own folder.
    cluster->port_ = std::to_string(cvd::testing::FreeLoopbackPort(SOCK_STREAM));
    auto made = cvd::testing::RunProgram(
        kOpenSsl,
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
         "-keyout", (folder / "server.key").string(), "-out", (folder / "server.crt").string()});
    if (made.exitCode != 0) throw std::runtime_error("openssl failed: " + made.err);
    // The server refuses a private key that group or others can read.
    fs::permissions(folder / "server.key", fs::perms::owner_read | fs::perms::owner_write);
    cluster->giveToServer(folder / "server.key");
    cluster->giveToServer(folder / "server.crt");
    serverOptions +=
        "127.0.0.1 -c ssl=on -c ssl_cert_file=" + ShellQuote((folder / "server.crt").string()) +
        " -c ssl_key_file=" + ShellQuote((folder / "server.key").string());
  } else {
    serverOptions += "''";
  }
  serverOptions += " -p " + cluster->port_;
  cluster->start();
  return cluster;
}

// asPostgres_ must be set before giveToServer(), which reads it. The folder is handed over here so
// that initdb, run as postgres, can create the data folder in it.
PostgresCluster::PostgresCluster(fs::path binaries) : binaries_(std::move(binaries)) {
  asPostgres_ = geteuid() == 0;
  giveToServer(folder_.path());
}

// Immediate mode skips the orderly shutdown, as the data is thrown away. Nothing may leave a
// destructor as an exception, so a failing pg_ctl is swallowed.
PostgresCluster::~PostgresCluster() {
  if (!running_) return;
  try {
    run("pg_ctl", {"-D", data().string(), "-m", "immediate", "-w", "-t", "60", "stop"});
  } catch (const std::exception&) {
    // The folder goes anyway; a server left behind ends when its socket folder is gone.
  }
}

// Does nothing unless the test runs as root: otherwise the server runs as the caller, who already
// owns the files.
void PostgresCluster::giveToServer(const fs::path& path) const {
  if (!asPostgres_) return;
  const passwd* user = getpwnam("postgres");
  if (user == nullptr || chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) {
    throw std::runtime_error("cannot hand " + path.string() + " to the user postgres");
  }
}

setup::PostgresServer PostgresCluster::server() const {
  setup::PostgresServer server;
  // The PostgreSQL client library takes a host that begins with a slash as a socket folder.
  server.host = folder_.path().string();
  server.port = port_;
  server.user = "postgres";
  return server;
}

// -X ignores the caller's psqlrc, and -q, -A and -t leave bare values, so "SELECT 1" returns "1"
// and a newline. psql runs as the caller, not through run(), and logs in as postgres over the
// socket.
std::string PostgresCluster::admin(const std::string& sql, const std::string& database) const {
  auto result = cvd::testing::RunProgram(
      (binaries_ / "psql").string(),
      {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_.path().string(), "-p", port_,
       "-U", "postgres", "-d", database, "-c", sql});
  if (result.exitCode != 0) throw std::runtime_error("psql: " + sql + ": " + result.err);
  return result.out;
}

void PostgresCluster::run(const std::string& program, std::vector<std::string> args) const {
  std::string path = (binaries_ / program).string();
  std::map<std::string, std::string> env;
  if (asPostgres_) {
    // As root, "pg_ctl -D X" becomes "runuser -u postgres -- <bin>/pg_ctl -D X". The program's
    // path has to go into the arguments before the next line replaces it.
    args.insert(args.begin(), {"-u", "postgres", "--", path});
    path = kRunUser;
    env["TMPDIR"] = P_tmpdir;  // the caller's may be its own alone (pam_tmpdir's, 0700)
  }
  cvd::testing::ProgramResult result = cvd::testing::RunProgram(path, args, env);
  if (result.exitCode != 0) {
    throw std::runtime_error(program + " failed: " + result.out + result.err);
  }
}

// Uses the stored options each time, so a server started again after stop() has the same socket,
// port and certificate.
void PostgresCluster::start() {
  run("pg_ctl", {"-D", data().string(), "-l", (folder_.path() / "server.log").string(), "-w", "-t",
                 "60", "-o", serverOptions_, "start"});
  running_ = true;
}

void PostgresCluster::stop() {
  run("pg_ctl", {"-D", data().string(), "-m", "fast", "-w", "-t", "60", "stop"});
  // Cleared only after pg_ctl succeeded: if stopping throws, the destructor still tries again.
  running_ = false;
}

void PostgresCluster::restart() {
  running_ = false;
  run("pg_ctl", {"-D", data().string(), "-l", (folder_.path() / "server.log").string(), "-m",
                 "fast", "-w", "-t", "60", "-o", serverOptions_, "restart"});
  running_ = true;
}

}  // namespace cvd::db::testing
