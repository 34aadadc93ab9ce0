// The library's one connection to the event database, shared by every thread of the process.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "db/odbc/database.h"
#include "libs/inventory/log_file.h"

namespace cvd::inventory {

class DatabaseLink {
 public:
  static constexpr const char* kDataSource = "cvddb";
  static constexpr std::chrono::seconds kLoginTimeout{5};

  explicit DatabaseLink(LogSink& log, std::string source = kDataSource);
  ~DatabaseLink();
  DatabaseLink(const DatabaseLink&) = delete;
  DatabaseLink& operator=(const DatabaseLink&) = delete;

  // Makes the ODBC environment once; true when it exists or was made (logged).
  bool initEnvironment();
  // Makes the environment and connects when there is no connection yet (logged); a failed
  // connect leaves no connection behind, so the next call tries again.
  bool connect();
  // Disconnects and frees the environment, logging each that existed.
  void close();

  // Runs one database step on the shared connection. Steps of all threads take turns, since
  // a connection serves one thread at a time. False when there is no connection or the step
  // failed (DbError).
  bool run(const std::function<void(db::Connection&)>& step);

 private:
  bool initEnvironmentLocked();

  LogSink& log_;
  std::string source_;
  std::mutex mutex_;
  std::unique_ptr<db::Environment> environment_;
  std::unique_ptr<db::Connection> connection_;
};

}  // namespace cvd::inventory
