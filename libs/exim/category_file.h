// The category file (*.cvdcat): blocks of one category each, written and read as text.
//
// A block is the header "[cvd - Category]", the section "[CategoryDetails]" (CatName,
// Description, Severity), one section per item ("[Files]", "[Registry]", "[Events]",
// "[Traps]"), each closed by "[End]", and a closing "[End]". The writer puts the line break
// before each line, so a block begins with two empty lines and a file ends without a line
// break. Values are one-line texts or decimal numbers.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "libs/exim/category_block.h"

namespace cvd::exim {

// The longest text value the writer puts into a file, and the longest the reader keeps.
inline constexpr std::size_t kWrittenTextBytes = 254;
inline constexpr std::size_t kReadTextBytes = 255;

// The block of one category. A line break inside a text becomes a blank, so the file reads
// back as written.
std::string FormatCategoryBlock(const CategoryBlock& block);

struct CategoryFile {
  int headers = 0;                    // category headers found
  std::vector<CategoryBlock> blocks;  // the categories with a name, in file order
};

// Reads every block of the file. Keys match ignoring case and blanks around "="; lines that
// match no key of their section are ignored; a section that the file ends in is dropped.
CategoryFile ReadCategoryFile(std::istream& in);

}  // namespace cvd::exim
