// The agent computers that the receiver pings: every computer that runs the event agent
// (Module_Table, Module_ID 1), with its address from System_Table and whether it answered
// the last ping.
#pragma once

#include <string>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::receiver {

struct AgentEntry {
  std::string systemName;  // at most 255 characters
  std::string ipAddress;   // dotted; empty while System_Table has none
  bool answering = true;   // new entries count as answering
};

// Newest entries first; entries are never removed while the receiver runs.
using AgentList = std::vector<AgentEntry>;

// Adds the agent computers the list does not hold yet (names compared ignoring case) and
// refreshes every entry's address: 2000, or 2008 when a statement failed.
int ReadAgents(AgentList& agents, db::Connection& connection);

}  // namespace cvd::receiver
