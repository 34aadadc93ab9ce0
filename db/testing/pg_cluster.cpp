#include "db/testing/pg_cluster.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "testsupport/run_program.h"

namespace cvd::db::testing {

namespace {

constexpr const char* kPort = "5432";
constexpr const char* kRunUser = "/usr/sbin/runuser";

// The bin folder of the newest installed server version, or empty.
std::filesystem::path ServerBinaries() {
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    if (std::filesystem::exists(version.path() / "bin" / "pg_ctl")) {
      found.push_back(version.path() / "bin");
    }
  }
  if (found.empty()) return {};
  // Version folders are numbers ("15", "16"): the longest, then the greatest, is the newest.
  return *std::max_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
    std::string x = a.parent_path().filename(), y = b.parent_path().filename();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
}

}  // namespace

std::unique_ptr<PostgresCluster> PostgresCluster::Create() {
  std::filesystem::path binaries = ServerBinaries();
  if (binaries.empty()) return nullptr;
  std::unique_ptr<PostgresCluster> cluster(new PostgresCluster(std::move(binaries)));
  const std::string data = (cluster->folder_ / "data").string();
  cluster->run("initdb", {"-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8",
                          "--locale=C.UTF-8", "--no-sync"});
  cluster->start();
  return cluster;
}

PostgresCluster::PostgresCluster(std::filesystem::path binaries) : binaries_(std::move(binaries)) {
  if (geteuid() == 0) {
    // The server refuses to run as root; the folder becomes the postgres user's.
    const passwd* user = getpwnam("postgres");
    if (user == nullptr) throw std::runtime_error("no postgres user to run the server as");
    if (chown(folder_.path().c_str(), user->pw_uid, user->pw_gid) != 0) {
      throw std::runtime_error("cannot hand " + folder_.path().string() + " to postgres");
    }
    asPostgres_ = true;
  }
}

PostgresCluster::~PostgresCluster() {
  if (!running_) return;
  try {
    run("pg_ctl", {"-D", (folder_ / "data").string(), "-m", "immediate", "-w", "-t", "60", "stop"});
  } catch (const std::exception&) {
    // The folder goes anyway; a server left behind ends when its socket folder is gone.
  }
}

setup::PostgresServer PostgresCluster::server() const {
  setup::PostgresServer server;
  server.host = folder_.path().string();
  server.port = kPort;
  server.user = "postgres";
  return server;
}

void PostgresCluster::run(const std::string& program, std::vector<std::string> args) {
  std::string path = (binaries_ / program).string();
  if (asPostgres_) {
    args.insert(args.begin(), {"-u", "postgres", "--", path});
    path = kRunUser;
  }
  cvd::testing::ProgramResult result = cvd::testing::RunProgram(path, args);
  if (result.exitCode != 0) {
    throw std::runtime_error(program + " failed: " + result.out + result.err);
  }
}

void PostgresCluster::start() {
  const std::string folder = folder_.path().string();
  run("pg_ctl", {"-D", folder + "/data", "-l", folder + "/server.log", "-w", "-t", "60", "-o",
                 "-k " + folder + " -c listen_addresses='' -p " + kPort +
                     " -c fsync=off -c max_connections=50",
                 "start"});
  running_ = true;
}

void PostgresCluster::stop() {
  run("pg_ctl", {"-D", (folder_ / "data").string(), "-m", "fast", "-w", "-t", "60", "stop"});
  running_ = false;
}

void PostgresCluster::restart() {
  const std::string folder = folder_.path().string();
  running_ = false;
  run("pg_ctl", {"-D", folder + "/data", "-l", folder + "/server.log", "-m", "fast", "-w", "-t",
                 "60", "restart"});
  running_ = true;
}

}  // namespace cvd::db::testing
