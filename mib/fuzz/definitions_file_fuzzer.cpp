// Fuzz target of the definitions compiler: the input is a definitions file ("mymibs.def"),
// compiled into a store that already holds the SMI base modules, as the MIB compiler window
// does. Whatever the compile's verdict, the store it leaves must still be one the store file
// can hold and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mib/compiler/definitions_compiler.h"
#include "mib/fuzz/store_check.h"
#include "testsupport/fuzz_input_file.h"

namespace {

using namespace cvd::mib;
using namespace cvd::mib::fuzzing;

// The base store in its file form; each input compiles into a fresh copy of it.
std::vector<std::uint8_t>& BaseStore() {
  static std::vector<std::uint8_t> bytes;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  _MIB_LIST store;
  for (const char* module : {"SNMPv2-SMI", "SNMPv2-TC", "SNMPv2-CONF", "RFC1155-SMI"}) {
    std::filesystem::path file =
        std::filesystem::path(MIB_FUZZ_BASE_MODULES) / (std::string(module) + ".def");
    if (CompileDefinitionsFile(file, store, "/dev/null") != MP_SUCCESS) std::abort();
  }
  BaseStore() = SerializeStore(store);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path defFile = cvd::testing::FuzzFolder() / kDefinitionsFile;
  cvd::testing::WriteFuzzInput(defFile, data, size);
  std::unique_ptr<_MIB_LIST> store = ReadStore(BaseStore());
  if (!store) std::abort();
  CompileDefinitionsFile(defFile, *store, "/dev/null");
  if (!ReadStore(SaveOrTrap(*store))) __builtin_trap();
  return 0;
}
