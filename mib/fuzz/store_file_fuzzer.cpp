// Fuzz target of the store file reader: the input is a store file ("mymibs.bin"). A store
// that reads must save again, and its saved form must read back and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mib/fuzz/store_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cvd::mib::fuzzing;
  std::unique_ptr<_MIB_LIST> store = ReadStore({data, size});
  if (!store) return 0;
  std::vector<std::uint8_t> saved = SaveOrTrap(*store);
  std::unique_ptr<_MIB_LIST> again = ReadStore(saved);
  if (!again || SaveOrTrap(*again) != saved) __builtin_trap();
  return 0;
}
