// Data sources, their registration in odbc.ini and reading them back; drivers' libraries.
#include <dlfcn.h>
#include <link.h>
#include <odbcinst.h>
#include <sql.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "db/setup/setup.h"

// unixODBC's own names of the user's and the system's odbc.ini (from ODBCINI, the account's
// home folder and ODBCSYSINI), as odbcinst -j shows them; without verify it makes neither.
extern "C" BOOL _odbcinst_UserINI(char* file, BOOL verify);
extern "C" BOOL _odbcinst_SystemINI(char* file, BOOL verify);

namespace cvd::db::setup {

namespace fs = std::filesystem;

namespace {

constexpr char kOdbcIni[] = "odbc.ini";
constexpr char kOdbcInstIni[] = "odbcinst.ini";
constexpr char kSourceList[] = "ODBC Data Sources";
// The keywords of a PostgreSQL data source that name its server.
constexpr char kServerKeyword[] = "Servername";
constexpr char kPortKeyword[] = "Port";

// Driver keywords of every PostgreSQL data source, one a line. A driver-wide one is needed in
// the driver's own section of odbcinst.ini as well.
struct DriverOption {
  const char* key;
  const char* value;
  bool driverWide;
};
const DriverOption kPostgresOptions[] = {
    // Debian registers psqlODBC with its logs on, which leaves a psqlodbc_<program>_<user><pid>.log
    // in /tmp for every program that connects. The driver reads the switches again from its
    // own section when a connection ends, and opens the log file then.
    {"CommLog", "0", true},
    {"Debug", "0", true},
};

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

// One entry of odbc.ini or odbcinst.ini (the user's, then the system's); nothing when it is
// absent or empty. A null key asks whether the section holds any entry.
std::string ProfileString(const char* section, const char* key, const char* file = kOdbcIni) {
  std::vector<char> value(4096, '\0');
  int length = SQLGetPrivateProfileString(section, key, "", value.data(),
                                          static_cast<int>(value.size()), file);
  if (length <= 0) return {};
  return std::string(value.data(), strnlen(value.data(), value.size()));
}

bool IsDriverWide(const std::string& key) {
  for (const DriverOption& option : kPostgresOptions) {
    if (option.driverWide && key == option.key) return true;
  }
  return false;
}

// Restores the installer's usual mode (both scopes) however the registration ends.
struct ConfigModeGuard {
  explicit ConfigModeGuard(UWORD mode) { SQLSetConfigMode(mode); }
  ~ConfigModeGuard() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

// The odbc.ini unixODBC reads for the scope, as it names it; empty where it names none.
fs::path ScopeFile(Scope scope) {
  std::vector<char> file(8192, '\0');  // unixODBC writes at most its FILENAME_MAX
  if (scope == Scope::User ? !_odbcinst_UserINI(file.data(), 0)
                           : !_odbcinst_SystemINI(file.data(), 0))
    return {};
  return file.data();
}

// The installer writes system data sources only into an odbc.ini that exists already.
void EnsureSystemFile() {
  const fs::path file = ScopeFile(Scope::System);
  std::error_code error;
  if (!file.empty() && !fs::exists(file, error)) std::ofstream(file, std::ios::app);
}

// The section unixODBC reads and writes for `name` in the odbc.ini of the scope, the
// installer's mode, as the file spells it: the first of its sections whose name is `name`, case
// ignored as unixODBC ignores it. Empty where there is none.
std::string SectionFor(const std::string& name, Scope scope) {
  // A file that is not there holds nothing, and stays away: unixODBC makes one it reads.
  std::error_code error;
  if (!fs::exists(ScopeFile(scope), error)) return {};
  // Two NULs past what unixODBC may fill end the list however it cut it.
  std::vector<char> sections((1 << 16) + 2, '\0');
  int length = SQLGetPrivateProfileString(nullptr, nullptr, "", sections.data(),
                                          static_cast<int>(sections.size()) - 2, kOdbcIni);
  if (length <= 0) return {};
  for (const char* at = sections.data(); *at != '\0'; at += std::strlen(at) + 1) {
    if (strcasecmp(at, name.c_str()) == 0) return at;
  }
  return {};
}

// Throws where unixODBC would read another spelling's section for the name.
void RefuseOtherSpelling(const std::string& name, Scope scope, const std::string& context) {
  const std::string section = SectionFor(name, scope);
  if (!section.empty() && section != name)
    throw DbError(context + ": odbc.ini holds the section [" + section +
                      "], which unixODBC takes for it (names ignore case): another program's",
                  Diagnostic{});
}

}  // namespace

std::vector<FoundSource> FindDataSource(const std::string& name) {
  std::vector<FoundSource> found;
  for (Scope scope : {Scope::User, Scope::System}) {
    FoundSource source{scope, ScopeFile(scope), {}, {}};
    std::error_code error;
    if (source.file.empty() ||
        (!found.empty() && (found.front().file == source.file ||
                            fs::equivalent(found.front().file, source.file, error))))
      continue;
    ConfigModeGuard mode(scope == Scope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
    source.section = SectionFor(name, scope);
    if (!source.section.empty()) source.database = ProfileString(name.c_str(), kDatabaseKeyword);
    found.push_back(std::move(source));
  }
  return found;
}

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
                     {kServerKeyword, server.host},
                     {kPortKeyword, server.port},
                     {kDatabaseKeyword, database}}};
  if (!server.user.empty()) source.attributes.emplace_back("Username", server.user);
  if (!server.sslMode.empty()) source.attributes.emplace_back("SSLmode", server.sslMode);
  for (const DriverOption& option : kPostgresOptions)
    source.attributes.emplace_back(option.key, option.value);
  return source;
}

bool IsSslMode(const std::string& mode) {
  for (const char* known : {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}) {
    if (mode == known) return true;
  }
  return false;
}

std::vector<std::string> RegisterDataSource(const DataSource& source, Scope scope) {
  const std::string context = "cannot register data source \"" + source.name + "\"";
  if (source.name.empty() || source.name.find_first_of("[];={}") != std::string::npos) {
    throw DbError(context + ": the name is empty or holds one of []=;{}", Diagnostic{});
  }
  if (scope == Scope::System) EnsureSystemFile();
  ConfigModeGuard mode(scope == Scope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
  RefuseOtherSpelling(source.name, scope, context);
  // A null key removes the whole section, so no keyword of an earlier entry survives.
  Write(source.name.c_str(), nullptr, nullptr, context);
  Write(kSourceList, source.name.c_str(), source.driver.c_str(), context);
  Write(source.name.c_str(), "Driver", source.driver.c_str(), context);
  for (const auto& [key, value] : source.attributes) {
    Write(source.name.c_str(), key.c_str(), value.c_str(), context);
  }
  // A keyword the driver section leaves out is the driver's default, which is what we need.
  std::vector<std::string> notes;
  for (const auto& [key, value] : source.attributes) {
    if (!IsDriverWide(key)) continue;
    std::string now = ProfileString(source.driver.c_str(), key.c_str(), kOdbcInstIni);
    if (now.empty() || now == value) continue;
    if (!SQLWritePrivateProfileString(source.driver.c_str(), key.c_str(), value.c_str(),
                                      kOdbcInstIni)) {
      notes.push_back("the driver \"" + source.driver + "\" keeps " + key + "=" + now +
                      " in the system's odbcinst.ini, which this user may not change: set " + key +
                      "=" + value + " in its section there");
    }
  }
  return notes;
}

bool UnregisterDataSource(const std::string& name, Scope scope) {
  if (name.empty() || name.find_first_of("[];={}") != std::string::npos) return false;
  // No file holds no data source (and unixODBC would make the user's to remove it from).
  std::error_code error;
  if (!fs::exists(ScopeFile(scope), error)) return true;
  ConfigModeGuard mode(scope == Scope::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
  const std::string section = SectionFor(name, scope);
  if (!section.empty() && section != name) return false;
  if (SQLRemoveDSNFromIni(name.c_str()) == 0) return false;
  // unixODBC removes the section but leaves the name in the list of data sources.
  SQLWritePrivateProfileString(kSourceList, name.c_str(), nullptr, kOdbcIni);
  return true;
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
  source.server = ProfileString(name.c_str(), kServerKeyword);
  source.port = ProfileString(name.c_str(), kPortKeyword);
  return source;
}

fs::path ResolveDriverLibrary(const std::string& keyword) {
  std::error_code error;
  if (keyword.empty()) return {};
  if (keyword.find('/') != std::string::npos)
    return fs::is_regular_file(keyword, error) ? fs::path(keyword) : fs::path();
  // The loader's own search (LD_LIBRARY_PATH, its cache, the system folders), as the driver
  // manager tries first. The library is loaded only to learn where it was found.
  if (void* library = dlopen(keyword.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
    fs::path found;
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
      found = map->l_name;
    dlclose(library);
    if (!found.empty()) return found;
  }
  // Then the driver manager's folder of drivers, beside its own library.
  Dl_info manager{};
  if (dladdr(reinterpret_cast<void*>(&SQLAllocHandle), &manager) != 0 && manager.dli_fname) {
    fs::path candidate = fs::path(manager.dli_fname).parent_path() / "odbc" / keyword;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace cvd::db::setup
