// A connection of the receiver's maintenance jobs to the event database: an ODBC environment
// of its own, a 30-second login time-out, automatic commit. Each job opens one and closes it
// when it is done, so no statement is shared with the worker threads.
#pragma once

#include <memory>

#include "db/odbc/database.h"
#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"

namespace cvd::receiver {

struct ReceiverConnection {
  // Throws db::DbError when the data source cannot be reached.
  explicit ReceiverConnection(const QwrxConfig& config);

  db::Environment environment;
  db::Connection connection;
};

// The connection, or null after logging "Init Db Failed" (always) and the driver's reason
// (warnings) at log line `line`.
std::unique_ptr<ReceiverConnection> OpenReceiverConnection(const QwrxConfig& config,
                                                           const ReceiverLog& log, int line);

}  // namespace cvd::receiver
