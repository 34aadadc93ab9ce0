/*
 * Tells a lost database connection from other errors by the exception's dynamic type, so callers
 * can pass whatever std::exception they caught.
 */
#include "console/common/database_failure.h"

#include "db/odbc/db_error.h"

namespace cvd::console {

bool IsDatabaseUnreachable(const std::exception& error) {
  const auto* failure = dynamic_cast<const db::DbError*>(&error);
  return failure != nullptr && failure->isConnectionLost();
}

std::string FailureText(const std::exception& error) {
  return IsDatabaseUnreachable(error) ? kDatabaseUnreachableText : error.what();
}

}  // namespace cvd::console
