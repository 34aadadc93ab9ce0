/*
 * Lists the systems that have the trap manager module and turns addresses into system names.
 */
#include "console/traps/system_list.h"

namespace cvd::traps {

std::vector<Devices> ReadTrapManagerSystems(db::Connection& db) {
  std::vector<Devices> systems;
  // EXISTS keeps a system to one entry even if several module rows match.
  for (const auto& row : db.query(
           "SELECT s.System_Name, s.IP_Address FROM System_Table s WHERE EXISTS "
           "(SELECT 1 FROM Module_Table m WHERE m.System_Name = s.System_Name AND m.Module_ID = ?) "
           "ORDER BY s.System_Name",
           {kTrapManagerModule})) {
    systems.push_back({row.text(0), row.text(1)});
  }
  return systems;
}

std::string SystemNameOf(const std::vector<Devices>& systems, std::string_view address) {
  for (const auto& system : systems) {
    if (system.DeviceAddress == address) return system.DeviceName;
  }
  // An unlisted address stands in for its own name.
  return std::string(address);
}

}  // namespace cvd::traps
