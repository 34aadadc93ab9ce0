#include "suite/console/compaction.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include "db/schema/schema.h"
#include "platform/registry/registry_values.h"
#include "platform/service/service_manager.h"
#include "platform/service/service_wait.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

namespace fs = std::filesystem;

namespace {

std::int64_t FileSize(const fs::path& file) {
  std::error_code error;
  auto size = fs::file_size(file, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

// A failure of one step, with the description shown before the general message.
struct CompactionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

std::int64_t DatabaseSize(db::Connection& connection) {
  if (connection.engine() == db::Engine::PostgreSQL) {
    std::int64_t size = 0;
    for (const auto& table : db::schema::EventDatabase().tables) {
      auto row = connection.queryOne("SELECT pg_total_relation_size(to_regclass(?))", {table.name});
      if (row && !row->isNull(0)) size += row->int64(0);
    }
    return size;
  }
  for (const auto& row : connection.query("PRAGMA database_list")) {
    if (row.text(1) != "main") continue;
    fs::path file = row.text(2);
    return FileSize(file) + FileSize(file.string() + "-wal");
  }
  return 0;
}

std::int64_t SizeInMegabytes(std::int64_t bytes) {
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(bytes) / 1048576.0));
}

std::optional<std::uint32_t> ReadSizeLimit(const reg::Registry& registry) {
  std::string text;
  if (reg::RegReadValue(registry, reg::Hive::LocalMachine, kSuiteKey, kMaxDbSizeValue, text)) {
    try {
      return static_cast<std::uint32_t>(std::stoul(text));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (!reg::RegWriteDword(registry, reg::Hive::LocalMachine, kSuiteKey, kMaxDbSizeValue,
                          kDefaultMaxDbSizeMb))
    return std::nullopt;
  return kDefaultMaxDbSizeMb;
}

bool IsDatabaseOverLimit(const reg::Registry& registry, db::Connection& connection) {
  try {
    std::uint32_t limit = ReadSizeLimit(registry).value_or(kDefaultMaxDbSizeMb);
    return static_cast<std::int64_t>(limit) * 1048576 < DatabaseSize(connection);
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<HoldingService> ServicesHoldingTheDatabase(const SiblingProducts& products) {
  std::vector<HoldingService> services;
  if (!products.tidemark.empty()) services.push_back({"YqwService", "Tidemark? for Windows"});
  if (!products.marlowen.empty()) services.push_back({"QWReceiver", "Marlowen for Windows"});
  services.push_back({"KxReceiver", "KxReceiver"});
  return services;
}

DatabaseCompaction::DatabaseCompaction(std::vector<HoldingService> services, ui::Prompt& prompt,
                                       CompactionHooks hooks, std::chrono::milliseconds serviceWait)
    : services_(std::move(services)),
      prompt_(prompt),
      hooks_(std::move(hooks)),
      serviceWait_(serviceWait) {}

CompactionResult DatabaseCompaction::compact() {
  auto connection = hooks_.connect();
  CompactionResult result;
  result.sizeBefore = DatabaseSize(*connection);
  if (connection->engine() == db::Engine::PostgreSQL) {
    // Another program's open transaction on a table would hold VACUUM FULL for ever: a lock is
    // waited for 5 s. Every table's lock is asked for first, all at once, so that a table held
    // elsewhere fails the compaction after that wait, before any table is rewritten. VACUUM
    // FULL runs outside a transaction, so the locks are let go again before it: a lock that
    // another program takes after this check still fails the compaction at its table, after
    // the tables before it were rewritten; the failure names that table.
    const auto& tables = db::schema::EventDatabase().tables;
    connection->execute("SET lock_timeout = '" + std::to_string(kLockWait.count()) + "s'");
    {
      std::string names;
      for (const auto& table : tables) names += (names.empty() ? "" : ", ") + table.name;
      db::Transaction probe(*connection);
      connection->execute("LOCK TABLE " + names + " IN ACCESS EXCLUSIVE MODE");
      probe.rollback();
    }
    for (const auto& table : tables) {
      try {
        connection->execute("VACUUM FULL " + table.name);
      } catch (const std::exception& error) {
        throw CompactionError("The table " + table.name + " could not be compacted: " +
                              error.what());
      }
    }
    progress("Checking integrity of compacted Database", 60);
    for (const auto& table : db::schema::EventDatabase().tables)
      connection->query("SELECT COUNT(*) FROM " + table.name);
  } else {
    // The driver waits for a lock twice over, in SQLite's busy handler and then in its own
    // retry, each as long as the data source's time-out (Timeout, 5000 ms: kLockWait); without
    // SQLite's, another program's open transaction costs that time-out once, as the other
    // statements of the suite.
    connection->execute("PRAGMA busy_timeout = 0");
    connection->execute("VACUUM");
    connection->query("PRAGMA wal_checkpoint(TRUNCATE)");
    progress("Checking integrity of compacted Database", 60);
    auto check = connection->queryOne("PRAGMA integrity_check");
    if (!check || check->text(0) != "ok")
      throw CompactionError("The compacted Database failed its integrity check: " +
                            (check ? check->text(0) : std::string("no answer")));
  }
  result.sizeAfter = DatabaseSize(*connection);
  result.done = true;
  return result;
}

CompactionResult DatabaseCompaction::run() {
  progress("Initializing...", 5);
  progress("Opening Service Manager", 5);
  service::ScHandle manager = service::OpenSCManager(service::kManagerAllAccess);
  std::vector<std::pair<std::string, service::ScHandle>> stopped;  // what this compaction stopped
  std::map<std::string, std::string> displayNames;
  for (const auto& holder : services_) displayNames[holder.name] = holder.displayName;
  std::string description;
  CompactionResult result;
  if (!manager) {
    progress("Could not open Sevice Control Manager because access was denied", 5);
    prompt_.show({kProgramTitle, "Could not open Sevice Control Manager. Access denied.",
                  ui::Icon::Critical});
  } else {
    try {
      int percent = 15;
      for (const auto& holder : services_) {
        progress("Stoping " + holder.displayName + " Service", percent);
        percent = std::min(percent + 10, 35);
        service::ScHandle handle =
            service::OpenService(manager, holder.name, service::kServiceAllAccess);
        if (!handle) {
          progress("Could not open " + holder.displayName + " Service", percent);
          prompt_.show({kProgramTitle,
                        "Could not open " + holder.displayName +
                            " Service.\rCompaction will not be aborted. If compaction fails you "
                            "may want to stop the service '" +
                            holder.name + "' manually and try again.",
                        ui::Icon::Critical});
          continue;
        }
        service::ServiceStatus status;
        if (!service::QueryServiceStatus(handle, status) ||
            status.currentState == service::kStopped)
          continue;
        if (!service::StopAndWait(handle, serviceWait_)) {
          stopped.emplace_back(holder.name, std::move(handle));
          throw CompactionError("The service '" + holder.name + "' did not stop.");
        }
        stopped.emplace_back(holder.name, std::move(handle));
      }
      progress("Compacting...", 35);
      if (hooks_.releaseThreads) hooks_.releaseThreads();
      if (hooks_.closeConnections) hooks_.closeConnections();
      progress("Compacting...", 40);
      result = compact();
      progress("Checking integrity of compacted Database", 75);
    } catch (const std::exception& error) {
      description = error.what();
    }
  }
  // Every service this compaction stopped runs again, whatever happened.
  std::string notStarted;
  int percent = 75;
  for (auto& [name, handle] : stopped) {
    const std::string starting = "Starting " + displayNames[name] + " Service";
    progress(starting, percent);
    if (!service::StartAndWait(handle, serviceWait_)) notStarted += " " + name;
    handle.close();
    percent = std::min(percent + 10, 95);
    progress(starting, percent);
  }
  progress("Closing Service Manager", percent);
  manager.close();
  progress("Closing Service Manager", 100);
  if (result.done && notStarted.empty()) return result;
  result.done = false;
  if (!notStarted.empty())
    description +=
        (description.empty() ? "" : "\r") + std::string("Could not start again:") + notStarted;
  if (!description.empty()) prompt_.show({kProgramTitle, description, ui::Icon::Critical});
  prompt_.show({kProgramTitle,
                "Database compaction encountered error.\rPlease ensure that all Corvida "
                "components are closed and try again.\r\rIf the problem persists please contact "
                "support and report this problem.",
                ui::Icon::Critical});
  return result;
}

}  // namespace cvd::suite
