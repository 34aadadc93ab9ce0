/*
 * Gives each database test its own data source with the radio tables, a direct connection beside
 * the class under test, and a log file to check. SetUp builds these in order of dependence and
 * TearDown releases the logger and the connections first. The reading helpers turn rows into text
 * lines, so that a test can compare a whole table with a list of strings.
 */
#include "radio/database/testing/radio_db_test.h"

#include <fstream>
#include <sstream>

#include "platform/text/string_printf.h"

namespace cvd::radio::testing {

namespace {

std::string Decimals(double value, int places) { return StringPrintf("%.*f", places, value); }

}  // namespace

// Lines that begin with "--" are dropped before the split, since a semicolon in one would cut a
// statement in two. Every other semicolon ends a statement, so the script cannot hold one inside a
// string literal or a trailing comment.
void ApplyRadioSchema(db::Connection& connection) {
  std::ifstream in(CVD_RADIO_SCHEMA_SCRIPT);
  std::stringstream script;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("--", 0) != 0) script << line << "\n";
  std::string statement;
  while (std::getline(script, statement, ';'))
    if (statement.find_first_not_of(" \n\t") != std::string::npos) connection.execute(statement);
}

void RadioDatabaseTest::SetUp() {
  // Leaves SetUp before anything is created. GoogleTest still calls TearDown, which therefore has
  // to cope with null members.
  if (GetParam() == db::Engine::PostgreSQL && !db::testing::TestPostgresServer())
    GTEST_SKIP() << "PostgreSQL: no server for this run (set CVD_TEST_PGHOST)";
  static const db::schema::Schema kNoEventTables{"ZIRez", {}};
  source_ = std::make_unique<db::testing::TestDataSource>(GetParam(), kNoEventTables, "ZIRez");
  db_ = source_->connect();
  ApplyRadioSchema(*db_);
  logDir_ = std::make_unique<cvd::testing::TempDir>();
  console_ = std::fopen("/dev/null", "w");
  log_ = std::make_unique<MessageLogger>(console_, stderr);
  log_->SetFile((logDir_->path() / "RadioTestLog.txt").string());
  log_->SetLevel(3);
  log_->SetMaxLines(1000000);
}

void RadioDatabaseTest::TearDown() {
  // The logger was given console_, so it goes before that file is closed; likewise the connection
  // goes before its data source.
  log_.reset();
  if (console_) std::fclose(console_);
  db_.reset();
  source_.reset();
}

// An empty partner or administrative state is stored as NULL, which the availability selection
// treats differently from 'NotInService'. The other texts are stored even when empty. Fields of
// the record that the statement does not list, such as dnsName, are ignored.
void RadioDatabaseTest::AddEquipment(const EquipmentRecord& e) {
  db().execute(
      "INSERT INTO Equipment (EquipmentID, UnitID, IPAddress, Category, Role, PartnerID, "
      "AdministrativeState, OperatingState, ReadCommunity, WriteCommunity, PerformancePoll, "
      "AlarmState, RSSI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, " +
          std::string(e.performancePoll ? "TRUE" : "FALSE") + ", ?, ?)",
      {e.equipmentId, e.unitId, e.ipAddress, e.category, e.role,
       e.partnerId.empty() ? db::Param(nullptr) : db::Param(e.partnerId),
       e.administrativeState.empty() ? db::Param(nullptr) : db::Param(e.administrativeState),
       e.operatingState, e.readCommunity, e.writeCommunity, e.alarmState,
       static_cast<double>(e.rssi)});
}

std::vector<std::string> RadioDatabaseTest::LogLines() const {
  std::ifstream in(log_->path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts lines, not occurrences: a line that holds the text twice counts once.
int RadioDatabaseTest::CountLogLines(const std::string& text) const {
  int count = 0;
  for (const std::string& line : LogLines())
    if (line.find(text) != std::string::npos) ++count;
  return count;
}

std::vector<std::string> RadioDatabaseTest::NetAvailRows() {
  std::vector<std::string> rows;
  for (const db::Row& r :
       db().query("SELECT ObjID, ObjType, ObjName, RecType, Interval, Nodes, Availability "
                  "FROM NetAvail ORDER BY ObjType, ObjID"))
    rows.push_back(r.text(0) + " " + r.text(1) + " " + r.text(2) + " " + r.text(3) + " " +
                   r.text(4) + " " + r.text(5) + " " + Decimals(r.real(6), 3));
  return rows;
}

std::vector<std::string> RadioDatabaseTest::PerfStatsRows() {
  std::vector<std::string> rows;
  for (const db::Row& r : db().query(
           "SELECT IPAddress, DayOfWeek, Hour, Interval, RSSI, SNR, SupplyV, RegV, Temperature, "
           "TxPower, AnalogIn FROM PerfStats ORDER BY IPAddress")) {
    // Columns 1 to 3 are taken as text and 4 to 10 with one decimal, so -61.5 reads "-61.5" and
    // kNoValue reads "-127.0" whatever form the engine returns.
    std::string row = r.text(0);
    for (int column = 1; column <= 3; ++column) row += " " + r.text(column);
    for (int column = 4; column <= 10; ++column) row += " " + Decimals(r.real(column), 1);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace cvd::radio::testing
