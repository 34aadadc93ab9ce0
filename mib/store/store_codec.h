// The store file's bytes: a store written field by field in the file's byte layout, and read
// back with every count, size and text length checked against what the file holds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mib/store/mib_records.h"

namespace cvd::mib {

// The file's bytes for `store`. Node counts (`total`, `nextLevel`) are taken from the tree as
// it stands, not from the nodes' fields. Throws MibError MP_GENERAL_ERROR for a node without
// definitions or a text that does not fit its field.
std::vector<std::uint8_t> SerializeStore(const _MIB_LIST& store);

// The store held in `bytes`. Throws MibError MP_READ_FAILED when the bytes are not a whole,
// consistent store file; std::bad_alloc when memory runs out.
std::unique_ptr<_MIB_LIST> ParseStore(std::span<const std::uint8_t> bytes);

}  // namespace cvd::mib
