// The maintenance command's database: a connection and single statements, with codes of its
// own and no log lines (the command logs the error text itself).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::radio {

enum ZarncmdDbResult {
  kCmdDbSuccess = 0,
  kCmdDbFailed = 1,  // ODBC error in ExecSQL
  kCmdDbMissingArgument = 2,
  kCmdDbConnectFailed = 3,  // ODBC error while connecting
  kCmdDbNoTransactions = 4,
  kCmdDbReadOnly = 5,
};

class CDbZarncmd {
 public:
  CDbZarncmd() = default;
  CDbZarncmd(const CDbZarncmd&) = delete;
  CDbZarncmd& operator=(const CDbZarncmd&) = delete;

  int Connect(const std::string& dsn, const std::optional<std::string>& user,
              const std::optional<std::string>& password, std::string& error);
  // Reconnects first when the connection is closed or lost.
  int ExecSQL(const std::string& statement, const std::vector<db::Param>& params,
              std::string& error);
  bool IsConnected() const { return connection_ != nullptr; }

 private:
  int Open(std::string& error);

  db::Environment env_;
  std::unique_ptr<db::Connection> connection_;
  std::string connectString_;
};

}  // namespace cvd::radio
