// The database size check: when the event database is the embedded one-file database and
// its file has grown to the limit (MaxDBSize megabytes under HKLM\SOFTWARE\Halcyra\Corvida,
// 1024 by default), this computer's user gets a network message that recommends compacting.
#pragma once

#include <cstdint>
#include <string>

#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"

namespace cvd::receiver {

inline constexpr char kCorvidaKey[] = "SOFTWARE\\Halcyra\\Corvida";
inline constexpr std::uint32_t kDefaultMaxDbSizeMb = 1024;

// The warning for a file of `sizeMb` megabytes; `supportContact` (the REG_SZ SupportContact
// under the Corvida key) is named in parentheses when it is set.
std::string DbSizeWarning(std::uint64_t sizeMb, const std::string& supportContact);

// Looks the data source dbName up in odbc.ini: 2000 when the warning was sent, 2001 when none
// was needed or possible (another driver than SQLite, no file, below the limit, "net send"
// not started), 2011 when the data source cannot be looked up.
int CheckDbSize(const QwrxConfig& config, const ReceiverLog& log);

}  // namespace cvd::receiver
