// What the MIB fuzz targets check of a store: it reads from its file's bytes, and it saves.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mib/store/mib_error.h"
#include "mib/store/mib_records.h"
#include "mib/store/store_codec.h"

namespace cvd::mib::fuzzing {

// The store held in the bytes; null when they are not a whole store file.
inline std::unique_ptr<_MIB_LIST> ReadStore(std::span<const std::uint8_t> bytes) {
  try {
    return ParseStore(bytes);
  } catch (const MibError&) {
    return nullptr;
  }
}

// The store's file bytes. A store that cannot be saved is a finding: the library never holds
// one that MpSaveMibs would refuse.
inline std::vector<std::uint8_t> SaveOrTrap(const _MIB_LIST& store) {
  try {
    return SerializeStore(store);
  } catch (const MibError&) {
    __builtin_trap();
  }
}

}  // namespace cvd::mib::fuzzing
