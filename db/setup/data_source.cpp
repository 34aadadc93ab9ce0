// Data sources, their registration in odbc.ini and reading them back.
#include <odbcinst.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "db/setup/setup.h"

namespace cvd::db::setup {

namespace {

constexpr char kOdbcIni[] = "odbc.ini";
constexpr char kSourceList[] = "ODBC Data Sources";

[[noreturn]] void ThrowInstallerError(const std::string& context) {
  DWORD code = 0;
  char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
  WORD length = 0;
  Diagnostic diagnostic;
  if (SQLInstallerError(1, &code, message, sizeof message, &length) == SQL_SUCCESS) {
    diagnostic.nativeCode = static_cast<int>(code);
    diagnostic.message = message;
  }
  throw DbError(context, diagnostic);
}

void Write(const char* section, const char* key, const char* value, const std::string& context) {
  if (!SQLWritePrivateProfileString(section, key, value, kOdbcIni)) ThrowInstallerError(context);
}

// One entry of odbc.ini (the user's, then the system's); nothing when it is absent or empty.
// A null key asks whether the section holds any entry.
std::string ProfileString(const char* section, const char* key) {
  std::vector<char> value(4096, '\0');
  int length = SQLGetPrivateProfileString(section, key, "", value.data(),
                                          static_cast<int>(value.size()), kOdbcIni);
  if (length <= 0) return {};
  return std::string(value.data(), strnlen(value.data(), value.size()));
}

// Restores the installer's usual mode (both scopes) however the registration ends.
struct ConfigModeGuard {
  explicit ConfigModeGuard(UWORD mode) { SQLSetConfigMode(mode); }
  ~ConfigModeGuard() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

// The installer writes system data sources only into an odbc.ini that exists already.
void EnsureSystemFile() {
  const char* folder = std::getenv("ODBCSYSINI");
  std::filesystem::path file =
      std::filesystem::path(folder && *folder ? folder : "/etc") / "odbc.ini";
  std::error_code error;
  if (!std::filesystem::exists(file, error)) std::ofstream(file, std::ios::app);
}

}  // namespace

std::string DataSource::connectionString() const {
  std::string text = "Driver={" + driver + "};";
  for (const auto& [key, value] : attributes) text += key + "=" + value + ";";
  return text;
}

DataSource SqliteDataSource(std::string name, const std::filesystem::path& file,
                            std::string driver) {
  return DataSource{std::move(name),
                    std::move(driver),
                    {{"Description", "Corvida Datasource"},
                     {kDatabaseKeyword, file.string()},
                     {"Timeout", "5000"},
                     {"JournalMode", "WAL"},
                     {"SyncPragma", "NORMAL"}}};
}

DataSource PostgresDataSource(std::string name, const PostgresServer& server,
                              const std::string& database) {
  DataSource source{std::move(name),
                    server.driver,
                    {{"Description", "Corvida Datasource"},
                     {"Servername", server.host},
                     {"Port", server.port},
                     {kDatabaseKeyword, database}}};
  if (!server.user.empty()) source.attributes.emplace_back("Username", server.user);
  return source;
}

void RegisterDataSource(const DataSource& source, Scope scope) {
  const std::string context = "cannot register data source \"" + source.name + "\"";
  if (source.name.empty() || source.name.find_first_of("[];={}") != std::string::npos) {
    throw DbError(context + ": the name is empty or holds one of []=;{}", Diagnostic{});
  }
  if (scope == Scope::System) EnsureSystemFile();
  ConfigModeGuard mode(scope == Scope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
  // A null key removes the whole section, so no keyword of an earlier entry survives.
  Write(source.name.c_str(), nullptr, nullptr, context);
  Write(kSourceList, source.name.c_str(), source.driver.c_str(), context);
  Write(source.name.c_str(), "Driver", source.driver.c_str(), context);
  for (const auto& [key, value] : source.attributes) {
    Write(source.name.c_str(), key.c_str(), value.c_str(), context);
  }
}

bool UnregisterDataSource(const std::string& name, Scope scope) {
  if (name.empty() || name.find_first_of("[];={}") != std::string::npos) return false;
  ConfigModeGuard mode(scope == Scope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
  return SQLRemoveDSNFromIni(name.c_str()) != 0;
}

RegisteredSource ReadRegisteredSource(const std::string& name) {
  RegisteredSource source;
  if (ProfileString(kSourceList, nullptr).empty()) {
    source.lookup = Lookup::NoSourceList;
    return source;
  }
  source.driver = ProfileString(kSourceList, name.c_str());
  if (source.driver.empty()) {
    source.lookup = Lookup::NotListed;
    return source;
  }
  if (ProfileString(name.c_str(), nullptr).empty()) {
    source.lookup = Lookup::NoSection;
    return source;
  }
  source.database = ProfileString(name.c_str(), kDatabaseKeyword);
  if (source.database.empty()) source.lookup = Lookup::NoDatabase;
  return source;
}

}  // namespace cvd::db::setup
