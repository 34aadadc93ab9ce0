// trapsink.ini: the reader that fills the fields of a QwrxConfig that are still unset, and
// the writer of the whole record.
#pragma once

#include <filesystem>
#include <string>

#include "receiver/core/receiver_log.h"
#include "receiver/core/trapsink.h"

namespace cvd::receiver {

inline constexpr char kConfigFileName[] = "trapsink.ini";

// The file in dir.
std::filesystem::path ConfigFilePath(const std::string& dir);

// Reads dir's trapsink.ini into record: 2000, 2001 (lock or file not available) or 2004
// (dbName empty or trapsPort 0). Sets the log's level to the record's debugLevel.
int ReadConfigFile(const char* dir, QwrxConfig& record, ReceiverLog& log);

// Creates dir and writes record to its trapsink.ini: 2000 or 2001.
int WriteConfigFile(const char* dir, QwrxConfig& record, ReceiverLog& log);

}  // namespace cvd::receiver
