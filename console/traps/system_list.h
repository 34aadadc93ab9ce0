// The monitored-systems list: the computers the trap manager watches (System_Table rows with
// a Module_Table row of Module_ID 4), by name and address, in load order. The Systems window
// appends the sources it meets for the first time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/odbc/database.h"

namespace cvd::traps {

// The Module_ID of the trap manager in Module_Table.
inline constexpr std::int32_t kTrapManagerModule = 4;

// One node of the list.
struct Devices {
  std::string DeviceName{};     // System_Name
  std::string DeviceAddress{};  // IP_Address

  bool operator==(const Devices&) const = default;
};

// The trap manager's systems, ordered by name (the table's key). Database errors are thrown.
std::vector<Devices> ReadTrapManagerSystems(db::Connection& db);

// The name of the first system whose address is `address` exactly; the address itself when no
// system has it, since every source is shown.
std::string SystemNameOf(const std::vector<Devices>& systems, std::string_view address);

}  // namespace cvd::traps
