// Creating the database behind a data source.
#include <chrono>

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

Connection ConnectToServer(const Environment& env, const PostgresServer& server) {
  DataSource maintenance = PostgresDataSource("", server, "postgres");
  return Connection(env, maintenance.connectionString(), kLoginTimeout);
}

}  // namespace

bool CreatePostgresDatabase(const Environment& env, const PostgresServer& server,
                            const std::string& database) {
  std::string quoted = QuotedDatabaseName(database);
  Connection db = ConnectToServer(env, server);
  if (db.queryOne("SELECT 1 FROM pg_database WHERE datname = ?", {database})) return false;
  // UTF-8 whatever the server's default, so every text the layer binds can be stored.
  db.execute("CREATE DATABASE " + quoted +
             " ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
  return true;
}

void DropPostgresDatabase(const Environment& env, const PostgresServer& server,
                          const std::string& database) {
  std::string quoted = QuotedDatabaseName(database);
  Connection db = ConnectToServer(env, server);
  db.execute("DROP DATABASE IF EXISTS " + quoted + " WITH (FORCE)");
}

schema::ApplyResult CreateSchema(const Environment& env, const DataSource& source,
                                 const schema::Schema& schema) {
  for (const auto& [key, value] : source.attributes) {
    if (key == kDatabaseKeyword && source.driver.find("SQLite") != std::string::npos) {
      std::filesystem::path folder = std::filesystem::path(value).parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder);
    }
  }
  Connection db(env, source.connectionString(), kLoginTimeout);
  return schema::ApplySchema(db, schema);
}

}  // namespace cvd::db::setup
