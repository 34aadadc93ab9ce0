// Which ODBC data source the radio programs open, from the DataSource setting, and the
// connect string for it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "radio/common/properties_file.h"

namespace cvd::radio {

inline constexpr const char* kDefaultDataSource = "ZIRez";
// How long opening a connection to the data source may take.
inline constexpr auto kLoginTimeout = std::chrono::seconds(15);
// Settings that hold the login of a data source reached with one ("...sqlserver...=NAME").
// Without them the data source's own login applies; nothing is built in.
inline constexpr const char* kDataSourceUserKey = "DataSourceUID";
inline constexpr const char* kDataSourcePasswordKey = "DataSourcePWD";

struct DataSourceChoice {
  std::string dsn;
  bool withLogin = false;  // the setting names a server data source that takes a login
};

// V containing "sqlserver" and "=" (both after its first character): the text after the last
// '=', with a login. Else V containing ':' after its first character: the text after the last
// ':'. Else V itself.
DataSourceChoice ChooseDataSource(std::string_view setting);

// The radio database a program opens: the data source chosen from DataSource (default
// "ZIRez") and, for a data source that takes a login, DataSourceUID and DataSourcePWD.
struct RadioDataSource {
  std::string dsn;
  std::optional<std::string> user;
  std::optional<std::string> password;
};
RadioDataSource RadioDataSourceFrom(const PropertiesFile& properties);

// "DSN=<dsn>", or "DSN=<dsn>;UID=<user>;PWD=<password>" when a user is given. A value holding
// ';', '{', '}' or '=' is put in braces, so no setting can add keywords of its own.
std::string ConnectString(std::string_view dsn, const std::optional<std::string>& user,
                          const std::optional<std::string>& password);

}  // namespace cvd::radio
