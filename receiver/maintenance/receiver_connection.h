// A connection of the receiver's maintenance jobs to the event database: an ODBC environment
// of its own, a 30-second login time-out, automatic commit. Each job opens one and closes it
// when it is done, so no statement is shared with the worker threads.
#pragma once

#include <chrono>

#include "database.h"
#include "trapsink.h"

namespace cvd::receiver {

struct ReceiverConnection {
  // Throws db::DbError when the data source cannot be reached.
  explicit ReceiverConnection(const QwrxConfig& config)
      : connection(environment, config.dbName, std::chrono::seconds(30)) {}

  db::Environment environment;
  db::Connection connection;
};

}  // namespace cvd::receiver
