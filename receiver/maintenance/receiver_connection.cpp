/*
 * Opens the connection and turns a db::DbError into two log entries and a null result, so callers
 * test a pointer instead of catching.
 */
#include "receiver/maintenance/receiver_connection.h"

#include <chrono>

namespace cvd::receiver {

// `environment` is declared first, so it is built before the connection that takes it and
// destroyed after it.
ReceiverConnection::ReceiverConnection(const QwrxConfig& config)
    : connection(environment, config.dbName, std::chrono::seconds(30)) {}

std::unique_ptr<ReceiverConnection> OpenReceiverConnection(const QwrxConfig& config,
                                                           const ReceiverLog& log, int line) {
  try {
    return std::make_unique<ReceiverConnection>(config);
  } catch (const db::DbError& error) {
    log.write(LogWhen::Always, kTagTrapSink, line, "Init Db Failed\n");
    log.write(LogWhen::Warning, kTagTrapSink, line + 1, StringPrintf("%s\n", error.what()));
    return nullptr;
  }
}

}  // namespace cvd::receiver
