// Creating the database behind a data source.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "db/setup/setup.h"

namespace cvd::db::setup {

namespace {

constexpr std::chrono::seconds kLoginTimeout(5);

// Database names become SQL identifiers, so only plain names are accepted.
std::string QuotedDatabaseName(const std::string& database) {
  bool plain =
      !database.empty() && database.size() <= 63 && !(database[0] >= '0' && database[0] <= '9');
  for (char c : database) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_');
  }
  if (!plain) {
    throw DbError("\"" + database + "\" is not a usable database name (letters, digits, _)",
                  Diagnostic{});
  }
  return "\"" + database + "\"";
}

// The database that every server has and that a role may be let into to create another.
constexpr const char* kMaintenanceDatabase = "postgres";

std::string ConnectionString(const PostgresServer& server, const std::string& database) {
  return PostgresDataSource("", server, database).connectionString();
}

// A connection to `database`, or nothing with the driver's reason in `failure`.
std::unique_ptr<Connection> TryConnect(const Environment& env, const PostgresServer& server,
                                       const std::string& database, std::string* failure) {
  try {
    return std::make_unique<Connection>(env, ConnectionString(server, database), kLoginTimeout);
  } catch (const DbError& e) {
    *failure = e.driverMessage().empty() ? e.what() : e.driverMessage();
    while (!failure->empty() && std::isspace(static_cast<unsigned char>(failure->back())))
      failure->pop_back();
    return nullptr;
  }
}

// The role the server sees: the one named, else libpq's default.
std::string RoleName(const PostgresServer& server) {
  if (!server.user.empty()) return server.user;
  if (const char* user = std::getenv("PGUSER"); user && *user) return user;
  const passwd* login = getpwuid(geteuid());
  return login ? login->pw_name : "ROLE";
}

std::string Where(const PostgresServer& server, const std::string& database) {
  return "database \"" + database + "\" on " + server.host;
}

// A name as an administrator would type it into SQL: bare when PostgreSQL keeps it as it is.
std::string SqlName(const std::string& name) {
  bool bare = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name) bare = bare && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  if (bare) return name;
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// What an administrator runs to make the database for a role that may not.
std::string CreateStatement(const PostgresServer& server, const std::string& database) {
  return "CREATE DATABASE " + SqlName(database) + " OWNER " + SqlName(RoleName(server)) +
         " ENCODING 'UTF8' TEMPLATE template0";
}

// Every text the suite binds is UTF-8: in any other encoding the server stores it garbled
// (LATIN1), and SQL_ASCII cannot even hold the case-ignoring collation.
void RequireUtf8(Connection& db, const PostgresServer& server, const std::string& database) {
  auto row = db.queryOne(
      "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = current_database()");
  std::string encoding = row ? row->text(0) : "unknown";
  if (encoding == "UTF8") return;
  throw DbError(Where(server, database) + " has encoding " + encoding +
                    ", but the suite stores its text as UTF-8 and needs UTF8; the database was "
                    "left unchanged. Give cvddb-create a new database name to make, or have an "
                    "administrator make one: " +
                    CreateStatement(server, database + "_utf8"),
                Diagnostic{});
}

// The database file of a SQLite data source, before a connection opens or makes it.
void PrepareDatabaseFile(const std::string& driver, const std::string& file) {
  if (driver.find("SQLite") == std::string::npos) return;
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
  // The file is no link and has no other name: its folder may be one that others write
  // (the state folder), and SQLite follows a link at the database's own name.
  struct stat entry {};
  if (lstat(file.c_str(), &entry) == 0 && (!S_ISREG(entry.st_mode) || entry.st_nlink != 1))
    throw DbError("the database file " + file +
                      " is no file of one name (a link, a hard link or no file); it is left "
                      "as it is",
                  Diagnostic{});
}

}  // namespace

bool CreatePostgresDatabase(const Environment& env, const PostgresServer& server,
                            const std::string& database) {
  std::string quoted = QuotedDatabaseName(database);
  // A role may be let into its own database alone (pg_hba.conf, the database field of its
  // .pgpass line), so the database itself comes first and the maintenance database only when
  // the database has to be made.
  std::string targetFailure;
  if (auto db = TryConnect(env, server, database, &targetFailure)) {
    RequireUtf8(*db, server, database);
    return false;
  }
  std::string maintenanceFailure;
  auto maintenance = TryConnect(env, server, kMaintenanceDatabase, &maintenanceFailure);
  if (!maintenance) {
    throw DbError(
        "cannot connect to " + Where(server, database) + " (" + targetFailure +
            "), nor to the maintenance database \"" + kMaintenanceDatabase + "\" to create it (" +
            maintenanceFailure +
            "); an administrator can make it beforehand: " + CreateStatement(server, database),
        Diagnostic{});
  }
  if (maintenance->queryOne("SELECT 1 FROM pg_database WHERE datname = ?", {database})) {
    throw DbError("cannot connect to " + Where(server, database) + ": " + targetFailure,
                  Diagnostic{});
  }
  try {
    // UTF-8 whatever the server's default, so every text the layer binds can be stored.
    maintenance->execute("CREATE DATABASE " + quoted +
                         " ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
  } catch (const DbError& e) {
    if (e.sqlState() != "42501") throw;
    throw DbError(Where(server, database) + " does not exist, and role \"" + RoleName(server) +
                      "\" may not create databases (no CREATEDB); an administrator can make it "
                      "beforehand: " +
                      CreateStatement(server, database) + ", or grant the role CREATEDB",
                  Diagnostic{});
  }
  return true;
}

void DropPostgresDatabase(const Environment& env, const PostgresServer& server,
                          const std::string& database) {
  std::string quoted = QuotedDatabaseName(database);
  Connection db(env, ConnectionString(server, kMaintenanceDatabase), kLoginTimeout);
  db.execute("DROP DATABASE IF EXISTS " + quoted + " WITH (FORCE)");
}

schema::ApplyResult CreateSchema(const Environment& env, const DataSource& source,
                                 const schema::Schema& schema) {
  for (const auto& [key, value] : source.attributes) {
    if (key == kDatabaseKeyword) PrepareDatabaseFile(source.driver, value);
  }
  Connection db(env, source.connectionString(), kLoginTimeout);
  return schema::ApplySchema(db, schema);
}

schema::ApplyResult UpdateSchema(const Environment& env, const std::string& name,
                                 const RegisteredSource& registered, const schema::Schema& schema) {
  PrepareDatabaseFile(registered.driver, registered.database);
  Connection db(env, name, kLoginTimeout);
  return schema::ApplySchema(db, schema);
}

}  // namespace cvd::db::setup
