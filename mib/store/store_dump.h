// The diagnostic text dump of a whole store: communities, modules, traps and every node.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

#include "mib/store/mib_records.h"

namespace cvd::mib {

void DumpStore(std::ostream& out, const _MIB_LIST& store);

// Creates or empties the text file and lets `write` fill it. Throws MibError
// MP_FILE_NOT_ACCESSIBLE when the file cannot be created, MP_WRITE_FAILED when writing fails.
void WriteTextFile(const std::filesystem::path& file,
                   const std::function<void(std::ostream&)>& write);

// Creates or empties the file and writes the dump into it. Throws MibError
// MP_FILE_NOT_ACCESSIBLE when the file cannot be created, MP_WRITE_FAILED when writing fails.
void DumpStoreFile(const std::filesystem::path& file, const _MIB_LIST& store);

}  // namespace cvd::mib
