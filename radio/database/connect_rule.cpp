/*
 * Works out a data source name from the DataSource setting and renders it as an ODBC connect
 * string. RadioDataSourceFrom applies ChooseDataSource to the setting and reads the login keys
 * only when the choice asks for them. ConnectString takes such a name and login and passes each
 * value through Braced.
 */
#include "radio/database/connect_rule.h"

namespace cvd::radio {

namespace {

bool FoundAfterFirst(std::string_view text, std::string_view what) {
  const std::size_t at = text.find(what);
  return at != std::string_view::npos && at > 0;
}

// A value with a blank at either end is braced too, and a closing brace inside is doubled: a}b
// becomes {a}}b}.
std::string Braced(std::string_view value) {
  const bool plain = value.find_first_of(";{}=") == std::string_view::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return std::string(value);
  std::string text = "{";
  for (char c : value) {
    text += c;
    if (c == '}') text += '}';
  }
  return text + "}";
}

}  // namespace

DataSourceChoice ChooseDataSource(std::string_view setting) {
  // Tested before ':' because such a setting can hold both. "jdbc:sqlserver:x=Radio" gives "Radio"
  // with a login, where the ':' rule would give "x=Radio" without one.
  if (FoundAfterFirst(setting, "sqlserver") && FoundAfterFirst(setting, "="))
    return {std::string(setting.substr(setting.rfind('=') + 1)), true};
  if (FoundAfterFirst(setting, ":"))
    return {std::string(setting.substr(setting.rfind(':') + 1)), false};
  return {std::string(setting), false};
}

RadioDataSource RadioDataSourceFrom(const PropertiesFile& properties) {
  const DataSourceChoice choice =
      ChooseDataSource(properties.Get("DataSource", kDefaultDataSource));
  RadioDataSource source{choice.dsn, std::nullopt, std::nullopt};
  if (choice.withLogin) {
    source.user = properties.Get(kDataSourceUserKey, "");
    source.password = properties.Get(kDataSourcePasswordKey, "");
  }
  return source;
}

std::string ConnectString(std::string_view dsn, const std::optional<std::string>& user,
                          const std::optional<std::string>& password) {
  std::string text = "DSN=" + Braced(dsn);
  // Without a user the password is left out too, even if one is set.
  if (user && !user->empty())
    text += ";UID=" + Braced(*user) + ";PWD=" + Braced(password.value_or(""));
  return text;
}

}  // namespace cvd::radio
