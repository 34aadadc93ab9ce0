/*
 * Brings the agent list up to date from the database: names in Module_Table are added when new,
 * then the entries' addresses are looked up in System_Table. Nothing is removed here, so known
 * agents keep their answering state from call to call.
 */
#include "receiver/maintenance/agents.h"

#include <strings.h>

#include <algorithm>

#include "receiver/core/trapsink.h"

namespace cvd::receiver {

namespace {
constexpr std::size_t kSystemNameLength = 255;
constexpr std::size_t kAddressLength = 31;
}  // namespace

int ReadAgents(AgentList& agents, db::Connection& connection) {
  try {
    for (const db::Row& row :
         connection.query("SELECT System_Name FROM Module_Table WHERE Module_ID = 1")) {
      std::string name = row.text(0).substr(0, kSystemNameLength);
      bool known = std::any_of(agents.begin(), agents.end(), [&](const AgentEntry& agent) {
        return strcasecmp(agent.systemName.c_str(), name.c_str()) == 0;
      });
      if (!known) agents.insert(agents.begin(), AgentEntry{name, "", true});
    }
    for (AgentEntry& agent : agents) {
      auto row = connection.queryOne("SELECT IP_Address FROM System_Table WHERE System_Name = ?",
                                     {agent.systemName});
      // Without a row the entry keeps its earlier address; a new one stays empty and is skipped by
      // PingAgents().
      if (row) agent.ipAddress = row->text(0).substr(0, kAddressLength);
    }
  } catch (const db::DbError&) {
    return kStatusDbStatementFailed;
  }
  return kStatusSuccess;
}

}  // namespace cvd::receiver
