// The argument vector of a service's ImagePath, which Windows keeps as a command line.
#pragma once

#include <string>
#include <vector>

namespace cvd::service {

// A path that names an existing file as a whole is the program, without arguments (so an
// unquoted path with blanks is never split into a shorter program). Otherwise the first
// word is the program, a word in double quotes may hold blanks, and \" is a literal quote.
std::vector<std::string> ImageArguments(const std::string& imagePath);

}  // namespace cvd::service
