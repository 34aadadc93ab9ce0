// Making a database for the suite: a SQLite file or a PostgreSQL database with the schema,
// and the ODBC data source that names it, registered and read back through unixODBC's
// installer calls. Used by the cvddb-create tool, the test fixture and the receiver.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "db/odbc/connection.h"
#include "db/schema/schema.h"

namespace cvd::db::setup {

// Driver names as the Debian packages register them in odbcinst.ini.
inline constexpr const char* kSqliteDriver = "SQLite3";
inline constexpr const char* kPostgresDriver = "PostgreSQL Unicode";

// The keyword of both drivers that names the database: a SQLite file, a PostgreSQL database.
inline constexpr const char* kDatabaseKeyword = "Database";

// A data source: its name, its driver and the driver's keywords in order.
struct DataSource {
  std::string name;
  std::string driver;
  std::vector<std::pair<std::string, std::string>> attributes;

  // "Driver={...};key=value;..." for connecting without a registered name.
  std::string connectionString() const;
};

// The embedded default: one SQLite file in WAL mode, a 5 s busy time-out, NORMAL syncing.
DataSource SqliteDataSource(std::string name, const std::filesystem::path& file,
                            std::string driver = kSqliteDriver);

// A PostgreSQL database. `host` is a name, an address or the folder of a Unix socket. No
// password is stored: libpq takes it from PGPASSWORD or ~/.pgpass when the server asks.
struct PostgresServer {
  std::string host;
  std::string port = "5432";
  std::string user;  // empty: libpq's default (the login name)
  std::string driver = kPostgresDriver;
  std::string sslMode;  // libpq's sslmode (disable ... verify-full); empty: the driver's default
};

// The values of PostgresServer::sslMode that libpq knows.
bool IsSslMode(const std::string& mode);
DataSource PostgresDataSource(std::string name, const PostgresServer& server,
                              const std::string& database);

enum class Scope {
  User,    // the user's odbc.ini ($ODBCINI, else ~/.odbc.ini)
  System,  // the system's odbc.ini ($ODBCSYSINI/odbc.ini, else /etc/odbc.ini)
};

// The data source `name` as unixODBC finds it in the odbc.ini of one scope.
struct FoundSource {
  Scope scope = Scope::User;
  std::filesystem::path file;  // the scope's odbc.ini, as unixODBC names it
  std::string section;         // the section unixODBC reads for the name, spelled as the file
                               // spells it; empty where the file holds none
  std::string database;        // its Database keyword
};

// The odbc.ini files unixODBC consults for a data source of this process's account, in its
// order (the user's, then the system's; one where both are the same file), each with the
// section it reads and writes for `name`: names ignore case, and of two the first counts. It
// makes no file (unixODBC makes one it reads: a missing file is not read).
std::vector<FoundSource> FindDataSource(const std::string& name);

// Writes the data source into odbc.ini of the scope, replacing an entry of that name. Its
// keywords that the driver reads from its own section of odbcinst.ini as well (psqlODBC's log
// switches) are written there too when that section holds another value (into the system's
// odbcinst.ini: unixODBC's installer writes no other). Throws DbError with the installer's
// message when it cannot write the data source; returns a note for each driver keyword it
// could not write (an ordinary user, for the system's file). A section spelled otherwise that
// unixODBC reads for the name is another program's: it throws, naming it, and leaves it.
std::vector<std::string> RegisterDataSource(const DataSource& source, Scope scope);

// Removes the data source of that name from odbc.ini of the scope; false when the installer
// refused, or the section unixODBC reads for the name is spelled otherwise (another program's,
// which stays); a name that is not registered is no failure.
bool UnregisterDataSource(const std::string& name, Scope scope);

// How far the look-up of a registered data source got; each step needs the one before.
enum class Lookup {
  Found,
  NoSourceList,  // odbc.ini lists no data source at all
  NotListed,     // the name is not listed among the data sources (so it has no driver)
  NoSection,     // the name has no section of its own
  NoDatabase,    // its section has no Database keyword, or an empty one
};

// A data source as odbc.ini registers it.
struct RegisteredSource {
  Lookup lookup = Lookup::Found;
  std::string driver;    // as listed among the data sources
  std::string database;  // its Database keyword
  std::string server;    // its Servername and Port keywords: empty for a file's database
  std::string port;
};

// Reads the data source of that name from odbc.ini: each section (the list of data sources,
// the source's own) from the user's file when that holds it, else from the system's.
RegisteredSource ReadRegisteredSource(const std::string& name);

// The library file that a driver's "Driver" keyword of odbcinst.ini names, found as unixODBC
// loads it: a path as written; a bare file name by the dynamic loader's search, else in the
// driver manager's folder of drivers ("odbc" beside libodbc, where Debian installs them).
// Empty when there is no such file.
std::filesystem::path ResolveDriverLibrary(const std::string& keyword);

// Creates `database` on the server unless it exists; true when it was created now.
bool CreatePostgresDatabase(const Environment& env, const PostgresServer& server,
                            const std::string& database);
// Drops `database` from the server, disconnecting its sessions; nothing when it is absent.
void DropPostgresDatabase(const Environment& env, const PostgresServer& server,
                          const std::string& database);

// Connects to the data source (by its connection string, so it need not be registered yet)
// and creates the tables of `schema` that it lacks; a SQLite file is created when absent.
schema::ApplyResult CreateSchema(const Environment& env, const DataSource& source,
                                 const schema::Schema& schema);
// The same through the registered data source `name` (read as `registered`), connecting by
// its name as every program does, and leaving its entry as it is.
schema::ApplyResult UpdateSchema(const Environment& env, const std::string& name,
                                 const RegisteredSource& registered, const schema::Schema& schema);

}  // namespace cvd::db::setup
