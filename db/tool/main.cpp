// cvddb-create: makes the suite's database (a SQLite file or a PostgreSQL database) with its
// tables and seed rows, and registers the ODBC data source that names it. Run again on an
// existing database it only adds missing tables and leaves every row alone; with --registered,
// it does so on the database of the data source as it is registered (an update keeps it).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "db/setup/setup.h"

namespace {

using namespace cvd::db;

// Printed to standard output for --help and to standard error after a rejected command line. The
// defaults it states come from Options, Parse() and the setup library, so a change there needs one
// here.
constexpr const char* kUsage =
    "usage: cvddb-create [options] --sqlite FILE\n"
    "       cvddb-create [options] --postgres DATABASE --host HOST [--port PORT] [--user USER]\n"
    "                    [--sslmode disable|allow|prefer|require|verify-ca|verify-full]\n"
    "       cvddb-create [options] --registered | --where\n"
    "options:\n"
    "  --schema cvddb|kxwdb   tables to create (default cvddb, the event database)\n"
    "  --dsn NAME             data source to register (default: the schema's name)\n"
    "  --scope system|user    odbc.ini to write (default system)\n"
    "  --driver NAME          ODBC driver (default SQLite3 or PostgreSQL Unicode)\n"
    "  --no-dsn               create the database only\n"
    "--registered adds the tables it lacks to the database that the registered data source\n"
    "(--dsn) names, and leaves the data source as it is; --where says which database that is.\n"
    "Both exit 3 where no data source of that name is registered.\n"
    "A PostgreSQL password is taken from PGPASSWORD or ~/.pgpass, never from the command line.\n";

// The command line as Parse() leaves it. Either registered is not No, or exactly one of sqliteFile
// and postgresDatabase is set; Run() relies on this when it picks the engine. An empty driver
// means the engine's default.
struct Options {
  std::string schemaName = "cvddb";
  std::string dsn;
  setup::Scope scope = setup::Scope::System;
  std::string driver;
  bool registerDsn = true;
  enum class Registered { No, Update, Where } registered = Registered::No;
  std::optional<std::string> sqliteFile;
  std::optional<std::string> postgresDatabase;
  setup::PostgresServer server;
};

// Reads the arguments in one pass and checks combinations only afterwards, so their order does not
// matter; when an option is repeated, the last one counts. Each rejection prints its own message
// and returns nothing, and main() adds the usage text.
std::optional<Options> Parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value it returns, so the loop does not read that value as an option.
    // Returns nothing at the end of the list.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string> v;
    // Options without a value are handled before value() is called, which would otherwise consume
    // the argument after them.
    if (a == "--no-dsn") {
      o.registerDsn = false;
      continue;
    }
    if (a == "--registered" || a == "--where") {
      o.registered = a == "--where" ? Options::Registered::Where : Options::Registered::Update;
      continue;
    }
    // Names are checked before a value is fetched, so a mistyped last argument is reported as
    // unknown and not as lacking a value. A new option with a value must be added here and also
    // get a branch below.
    if (a != "--schema" && a != "--dsn" && a != "--scope" && a != "--driver" && a != "--sqlite" &&
        a != "--postgres" && a != "--host" && a != "--port" && a != "--user" && a != "--sslmode") {
      std::cerr << "cvddb-create: unknown argument \"" << a << "\"\n";
      return std::nullopt;
    }
    if (!(v = value())) {
      std::cerr << "cvddb-create: " << a << " needs a value\n";
      return std::nullopt;
    }
    // The last branches compare the value, not the name: --scope is the only option left by then.
    // An option added to the list above without a branch of its own would be treated as --scope.
    if (a == "--schema")
      o.schemaName = *v;
    else if (a == "--dsn")
      o.dsn = *v;
    else if (a == "--driver")
      o.driver = *v;
    else if (a == "--sqlite")
      o.sqliteFile = *v;
    else if (a == "--postgres")
      o.postgresDatabase = *v;
    else if (a == "--host")
      o.server.host = *v;
    else if (a == "--port")
      o.server.port = *v;
    else if (a == "--user")
      o.server.user = *v;
    else if (a == "--sslmode")
      o.server.sslMode = *v;
    else if (*v == "system")
      o.scope = setup::Scope::System;
    else if (*v == "user")
      o.scope = setup::Scope::User;
    else {
      std::cerr << "cvddb-create: --scope is system or user, not \"" << *v << "\"\n";
      return std::nullopt;
    }
  }
  // A registered data source already says which database to use and is not rewritten, so options
  // that choose a database or turn registration off contradict this mode.
  if (o.registered != Options::Registered::No) {
    if (o.sqliteFile || o.postgresDatabase || !o.registerDsn) {
      std::cerr << "cvddb-create: --registered and --where go without --sqlite, --postgres and "
                   "--no-dsn\n";
      return std::nullopt;
    }
  } else if (o.sqliteFile.has_value() == o.postgresDatabase.has_value()) {
    // Equal answers from has_value() mean that both were given or neither; both cases are refused.
    std::cerr << "cvddb-create: give either --sqlite or --postgres\n";
    return std::nullopt;
  }
  if (o.postgresDatabase && o.server.host.empty()) {
    std::cerr << "cvddb-create: --postgres needs --host\n";
    return std::nullopt;
  }
  // Since --registered and --where leave postgresDatabase unset, --sslmode is refused with them as
  // well as with --sqlite.
  if (!o.server.sslMode.empty() && !o.postgresDatabase) {
    std::cerr << "cvddb-create: --sslmode is for --postgres\n";
    return std::nullopt;
  }
  if (!o.server.sslMode.empty() && !setup::IsSslMode(o.server.sslMode)) {
    std::cerr << "cvddb-create: --sslmode is one of disable, allow, prefer, require, verify-ca, "
                 "verify-full, not \""
              << o.server.sslMode << "\"\n";
    return std::nullopt;
  }
  // Run() and RunRegistered() dereference the result of SchemaNamed() without a test, which holds
  // only because unknown names end here.
  if (!schema::SchemaNamed(o.schemaName)) {
    std::cerr << "cvddb-create: unknown schema \"" << o.schemaName << "\" (cvddb or kxwdb)\n";
    return std::nullopt;
  }
  // With "--schema kxwdb" and no --dsn, the data source is called kxwdb.
  if (o.dsn.empty()) o.dsn = o.schemaName;
  return o;
}

// Tells three outcomes apart by the two lists: nothing created, everything created, or some of
// each. With two tables created and others present, it prints "added 2 missing tables (a, b)".
void ReportTables(const std::string& what, const schema::ApplyResult& result) {
  if (result.created.empty()) {
    std::cout << what << " already holds every table; its data was left alone\n";
    return;
  }
  if (result.present.empty()) {
    std::cout << "created " << what << " with " << result.created.size() << " tables\n";
    return;
  }
  std::cout << what << " existed: added " << result.created.size() << " missing tables (";
  for (std::size_t i = 0; i < result.created.size(); ++i)
    std::cout << (i ? ", " : "") << result.created[i];
  std::cout << "); the other tables and their data were left alone\n";
}

// Which database a registered data source names, as its keywords say.
std::string Where(const setup::RegisteredSource& source) {
  std::string where = "database " + source.database;
  // A source without a server, such as a SQLite file, is described by its database and driver
  // alone.
  if (!source.server.empty()) where += " on " + source.server + " port " + source.port;
  return where + " (driver " + source.driver + ")";
}

// Handles --registered and --where. Exit code 3 is kept for a name that is not registered, so a
// calling script can tell that from a failure, which gives 1.
int RunRegistered(const Options& o) {
  const setup::RegisteredSource registered = setup::ReadRegisteredSource(o.dsn);
  // This case needs its own test first, because the next one reports every result other than Found
  // as not registered.
  if (registered.lookup == setup::Lookup::NoDatabase) {
    std::cerr << "cvddb-create: the data source \"" << o.dsn << "\" names no database\n";
    return 1;
  }
  if (registered.lookup != setup::Lookup::Found) {
    std::cerr << "cvddb-create: no data source \"" << o.dsn << "\" is registered\n";
    return 3;
  }
  // --where ends here, before UpdateSchema() is reached.
  if (o.registered == Options::Registered::Where) {
    std::cout << Where(registered) << "\n";
    return 0;
  }
  Environment env;
  ReportTables(Where(registered),
               setup::UpdateSchema(env, o.dsn, registered, *schema::SchemaNamed(o.schemaName)));
  std::cout << "kept the data source \"" << o.dsn << "\" as it is registered\n";
  return 0;
}

// Makes the database, then its tables, then the registration. An exception from an earlier step
// skips the later ones, so no data source is registered for a schema that could not be created.
int Run(const Options& o) {
  if (o.registered != Options::Registered::No) return RunRegistered(o);
  Environment env;
  const schema::Schema& schema = *schema::SchemaNamed(o.schemaName);
  setup::DataSource source;
  std::string what;
  if (o.sqliteFile) {
    // The registered path must not depend on the folder this program was started in: "events.db"
    // given in /srv becomes "/srv/events.db".
    const std::filesystem::path file = std::filesystem::absolute(*o.sqliteFile);
    source =
        setup::SqliteDataSource(o.dsn, file, o.driver.empty() ? setup::kSqliteDriver : o.driver);
    what = "SQLite database " + file.string();
  } else {
    // A copy, because the options are const and --driver may replace the server's preset driver.
    setup::PostgresServer server = o.server;
    if (!o.driver.empty()) server.driver = o.driver;
    // The result only decides whether a line is printed; the tables are handled the same way in
    // either case.
    bool created = setup::CreatePostgresDatabase(env, server, *o.postgresDatabase);
    if (created) std::cout << "created PostgreSQL database " << *o.postgresDatabase << "\n";
    source = setup::PostgresDataSource(o.dsn, server, *o.postgresDatabase);
    what = "PostgreSQL database " + *o.postgresDatabase;
  }
  ReportTables(what, setup::CreateSchema(env, source, schema));
  // Notes go to standard error, which keeps standard output to the report of what was done.
  if (o.registerDsn) {
    for (const auto& note : setup::RegisterDataSource(source, o.scope))
      std::cerr << "cvddb-create: note: " << note << "\n";
    std::cout << "registered " << (o.scope == setup::Scope::System ? "system" : "user")
              << " data source \"" << o.dsn << "\" (driver " << source.driver << ")\n";
  }
  return 0;
}

}  // namespace

// Exit codes: 0 for success or help, 1 for a failure while working, 2 for a rejected command line,
// and 3 from RunRegistered().
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help is recognised only as the sole argument; next to others, Parse() rejects it as unknown.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  auto options = Parse(args);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  // The setup calls report failure by exception; catching it here turns it into one line of text
  // and exit code 1.
  try {
    return Run(*options);
  } catch (const std::exception& e) {
    std::cerr << "cvddb-create: " << e.what() << "\n";
    return 1;
  }
}
