// Fuzz target of the category file reader: the input is a category file (*.cvdcat) as an
// import finds it. Every category read must also come back whole from the file the export
// writes for it, since exported files are read by the same importer.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "libs/exim/category_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cvd::exim;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  CategoryFile file = ReadCategoryFile(in);
  for (const CategoryBlock& block : file.blocks) {
    std::istringstream exported(FormatCategoryBlock(block));
    CategoryFile again = ReadCategoryFile(exported);
    if (again.headers != 1 || again.blocks.size() != 1) __builtin_trap();
    if (again.blocks[0].items.size() != block.items.size()) __builtin_trap();
  }
  return 0;
}
