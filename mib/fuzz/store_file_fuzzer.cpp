// Fuzz target of the store file reader: the input is a store file ("mymibs.bin"). A store
// that reads must save again, and its saved form must read back and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mib_error.h"
#include "store_codec.h"

namespace {

using namespace cvd::mib;

std::unique_ptr<_MIB_LIST> ReadStore(std::span<const std::uint8_t> bytes) {
  try {
    return ParseStore(bytes);
  } catch (const MibError&) {
    return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<_MIB_LIST> store = ReadStore({data, size});
  if (!store) return 0;
  std::vector<std::uint8_t> saved;
  try {
    saved = SerializeStore(*store);
  } catch (const MibError&) {
    __builtin_trap();  // a store that reads but can never be saved
  }
  std::unique_ptr<_MIB_LIST> again = ReadStore(saved);
  if (!again || SerializeStore(*again) != saved) __builtin_trap();
  return 0;
}
