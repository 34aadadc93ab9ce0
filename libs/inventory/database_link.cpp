/*
 * Keeps one ODBC environment and one connection built on it, both guarded by a single mutex.
 * Connecting makes the environment on demand, steps run only while the connection exists, and
 * closing drops both so that a later connect starts afresh. A DbError raised during setup or in a
 * step becomes a false result.
 */
#include "libs/inventory/database_link.h"

namespace cvd::inventory {
namespace {

constexpr const char* kEnvironmentReady = "DB environment handle set up.\n";
constexpr const char* kEnvironmentFailed = "Failed to set up DB environment handle.\n";
constexpr const char* kHandleOpened = "Opened DB handle.\n";
constexpr const char* kConnected = "Established connection to DB.\n";
constexpr const char* kConnectFailed = "Failed to connect to DB.\n";
constexpr const char* kConnectionClosed = "Handle to DB closed.\n";
constexpr const char* kEnvironmentClosed = "Handle to DB environment closed.\n";

}  // namespace

DatabaseLink::DatabaseLink(LogSink& log, std::string source)
    : log_(log), source_(std::move(source)) {}

DatabaseLink::~DatabaseLink() {
  std::lock_guard lock(mutex_);
  // The connection was built on the environment, so it has to go first.
  connection_.reset();
  environment_.reset();
}

bool DatabaseLink::initEnvironment() {
  std::lock_guard lock(mutex_);
  return initEnvironmentLocked();
}

// The caller must already hold mutex_. It is not recursive, so connect() comes here instead of
// calling initEnvironment(), which would lock it again.
bool DatabaseLink::initEnvironmentLocked() {
  if (environment_) return true;
  try {
    environment_ = std::make_unique<db::Environment>();
  } catch (const db::DbError&) {
    log_.write(kEnvironmentFailed);
    return false;
  }
  log_.write(kEnvironmentReady);
  return true;
}

bool DatabaseLink::connect() {
  std::lock_guard lock(mutex_);
  if (connection_) return true;
  if (!initEnvironmentLocked()) return false;
  log_.write(kHandleOpened);
  try {
    connection_ = std::make_unique<db::Connection>(*environment_, source_, kLoginTimeout);
  } catch (const db::DbError&) {
    log_.write(kConnectFailed);
    return false;
  }
  log_.write(kConnected);
  return true;
}

void DatabaseLink::close() {
  std::lock_guard lock(mutex_);
  if (connection_) {
    connection_.reset();
    log_.write(kConnectionClosed);
  }
  if (environment_) {
    environment_.reset();
    log_.write(kEnvironmentClosed);
  }
}

bool DatabaseLink::run(const std::function<void(db::Connection&)>& step) {
  std::lock_guard lock(mutex_);
  if (!connection_) return false;
  try {
    // The lock stays held while the step runs, so a step must not call back into this object.
    step(*connection_);
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

}  // namespace cvd::inventory
