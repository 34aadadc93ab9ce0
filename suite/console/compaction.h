// The database size check and the compaction of the event database, free of any window.
// Compaction is the engine's own: VACUUM on SQLite (with an integrity check afterwards),
// VACUUM FULL of the suite's tables on PostgreSQL. The services that hold the database are
// stopped first (each awaited) and only those that were running are started again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/odbc/database.h"
#include "platform/registry/registry.h"
#include "suite/console/startup_logic.h"
#include "ui/prompt.h"

namespace cvd::suite {

inline constexpr const char* kMaxDbSizeValue = "MaxDBSize";
inline constexpr std::uint32_t kDefaultMaxDbSizeMb = 500;

// The database's size in bytes as its engine stores it (SQLite: the file with its write-ahead
// log; PostgreSQL: the suite's tables with their indexes).
std::int64_t DatabaseSize(db::Connection& connection);
// Whole megabytes, rounded half to even.
std::int64_t SizeInMegabytes(std::int64_t bytes);

// MaxDBSize of the suite key; written as 500 when missing (nothing when that write fails).
std::optional<std::uint32_t> ReadSizeLimit(const reg::Registry& registry);
// True when the database is larger than the limit; any error gives false.
bool IsDatabaseOverLimit(const reg::Registry& registry, db::Connection& connection);

// A service that holds the database, with the name its progress lines use.
struct HoldingService {
  std::string name;
  std::string displayName;
};
// The receiver always; the change-tracking service and the event manager's receiver when
// their products are installed.
std::vector<HoldingService> ServicesHoldingTheDatabase(const SiblingProducts& products);

// What compaction asks of the console around it.
struct CompactionHooks {
  // Waits until every discovery thread the console holds has ended and lets go of them.
  std::function<void()> releaseThreads;
  // Closes the console's and the library's connections.
  std::function<void()> closeConnections;
  // A new connection to the event database.
  std::function<std::unique_ptr<db::Connection>()> connect;
  // A progress line and the progress bar's value (0 to 100).
  std::function<void(const std::string& text, int percent)> progress;
};

// How long compaction waits for a table that another program holds before it fails: the
// SQLite data source's busy time-out (Timeout 5000), and the lock time-out it sets on
// PostgreSQL.
inline constexpr std::chrono::seconds kLockWait{5};

struct CompactionResult {
  bool done = false;
  std::int64_t sizeBefore = 0, sizeAfter = 0;
};

class DatabaseCompaction {
 public:
  DatabaseCompaction(std::vector<HoldingService> services, ui::Prompt& prompt,
                     CompactionHooks hooks,
                     std::chrono::milliseconds serviceWait = std::chrono::seconds(30));
  // Runs the whole compaction; every failure is shown, the services that were running are
  // started again and the database is left as it was.
  CompactionResult run();

 private:
  void progress(const std::string& text, int percent) {
    if (hooks_.progress) hooks_.progress(text, percent);
  }
  // Compacts on a connection of its own and checks the result.
  CompactionResult compact();

  std::vector<HoldingService> services_;
  ui::Prompt& prompt_;
  CompactionHooks hooks_;
  std::chrono::milliseconds serviceWait_;
};

}  // namespace cvd::suite
