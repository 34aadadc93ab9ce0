#include "receiver/maintenance/trap_definitions.h"

#include "receiver/core/receiver.h"
#include "receiver/core/varbind_text.h"
#include "receiver/maintenance/receiver_connection.h"

namespace cvd::receiver {

namespace {

constexpr char kFindDefinition[] =
    "SELECT RequestType FROM EventStructure WHERE EnterpriseOid = ? AND RequestType = ?";
constexpr char kInsertDefinition[] =
    "INSERT INTO EventStructure (EnterpriseOid, RequestType, SpecificTrap, GenericTrap, Name, "
    "VarCount, VarBind1, VarBind2, Version, TrapSeverity, DefaultSeverity, Severity, "
    "TrapDescription) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kUpdateDefinition[] =
    "UPDATE EventStructure SET EnterpriseOid = ?, RequestType = ?, SpecificTrap = ?, "
    "GenericTrap = ?, Name = ?, VarCount = ?, VarBind1 = ?, VarBind2 = ?, Version = ?, "
    "TrapSeverity = ?, DefaultSeverity = ?, Severity = ?, TrapDescription = ? "
    "WHERE EnterpriseOid = ? AND RequestType = ?";
constexpr char kClearSeverity[] = "Clear";

// Appends the name to the column when it fits with its separator.
bool Append(std::string& column, const std::string& name) {
  std::size_t separator = column.empty() ? 0 : 2;
  if (column.size() + separator + name.size() > kVarBindColumn) return false;
  if (separator != 0) column += ", ";
  column += name;
  return true;
}

void WriteDefinition(db::Connection& connection, const _MIB_TRAP& trap, const ReceiverLog& log) {
  VarBindColumns columns = JoinVariableNames(trap.variables);
  std::vector<db::Param> values = {trap.enterpriseOid,
                                   trap.number,
                                   trap.name,
                                   std::int32_t{0},
                                   trap.enterpriseName,
                                   columns.varCount,
                                   columns.varBind1,
                                   columns.varBind2,
                                   std::int32_t{0},
                                   std::int32_t{0},
                                   kClearSeverity,
                                   kClearSeverity,
                                   db::Memo{BlankApostrophes(trap.description)}};
  try {
    if (connection.queryOne(kFindDefinition, {trap.enterpriseOid, trap.number})) {
      values.insert(values.end(), {trap.enterpriseOid, trap.number});
      connection.execute(kUpdateDefinition, values);
    } else {
      connection.execute(kInsertDefinition, values);
    }
  } catch (const db::DbError& error) {
    log.write(LogWhen::Warning, kTagTrapSink, 3140,
              StringPrintf("Failed to insert trap: %s ent: %s\n", trap.name.c_str(),
                           trap.enterpriseName.c_str()));
    log.write(LogWhen::Warning, kTagTrapSink, 3141, StringPrintf("%s\n", error.what()));
  }
}

}  // namespace

VarBindColumns JoinVariableNames(const std::vector<std::string>& names) {
  VarBindColumns columns;
  bool firstFull = false;
  for (const std::string& name : names) {
    if (!firstFull && Append(columns.varBind1, name)) {
      ++columns.varCount;
      continue;
    }
    firstFull = true;
    if (!Append(columns.varBind2, name)) break;
    ++columns.varCount;
  }
  return columns;
}

void WriteTrapDefinitions(db::Connection& connection, const _MIB_LIST& store,
                          const ReceiverLog& log) {
  for (const _MIB_TRAP& trap : store.traps) WriteDefinition(connection, trap, log);
}

int InitMibs(const QwrxConfig& config, const ReceiverLog& log, std::unique_ptr<_MIB_LIST>& store) {
  log.write(LogWhen::Trace, kTagTrapSink, 3100, "Enter QwrxInitMibs.\n");
  // The store is loaded first: traps are named by it whether or not the database is there.
  store = LoadReceiverStore(config, log);
  if (!store) return kStatusUnavailable;
  std::unique_ptr<ReceiverConnection> db = OpenReceiverConnection(config, log, 3103);
  if (!db) return kStatusDbConnectFailed;
  WriteTrapDefinitions(db->connection, *store, log);
  log.write(LogWhen::Trace, kTagTrapSink, 3150, "Exit QwrxInitMibs().\n");
  return kStatusSuccess;
}

}  // namespace cvd::receiver
